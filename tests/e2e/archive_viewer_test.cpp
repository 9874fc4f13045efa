// The archive viewer in a real terminal: main menu -> View Compressed File -> the archive picked
// in the file dialog -> its listing; scrolling to the end of a long listing; Exit back to the
// main menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_session.h"
#include "sanitizer.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;

const std::string kHeader = "Filename            Date     Time     CRC      Curr. Size  Orig. Size";

// A folder with T.ZIP: README.TXT and 29 numbered members, stored, dated 2 January 2000.
class ArchiveFolder {
 public:
  ArchiveFolder() {
    if (scratch_.path().empty()) return;
    const auto in = scratch_.path() / "in";
    scratch_.write("in/README.TXT", "hello\n");
    std::string names = "README.TXT";
    for (int i = 1; i <= 29; ++i) {
      const std::string name = "MEMBER" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".DAT";
      scratch_.write("in/" + name, std::string(static_cast<std::size_t>(i) * 100, 'x'));
      names += " " + name;
    }
    made_ =
        std::system(("cd '" + in.string() + "' && TZ=UTC touch -d '2000-01-02 03:04:06' * && zip -q -0 -X ../T.ZIP " +
                     names + " && rm -r '" + in.string() + "'")
                        .c_str()) == 0;
  }
  bool made() const { return made_; }
  std::string path() const { return scratch_.path().string(); }

 private:
  e2e::ScratchFolder scratch_{"viewer-e2e"};
  bool made_ = false;
};

TEST(ArchiveViewerE2e, PickAnArchiveSeeItsListingAndGoBack) {
  if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
  ArchiveFolder folder;
  ASSERT_TRUE(folder.made());
  Terminal::Options options = e2e::startedIn(folder.path());
  options.env = {{"TZ", "UTC"}};
  Terminal t({e2e::programPath("hexcraft")}, options);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));

  t.send(keys::alt('c'));
  ASSERT_TRUE(e2e::pickFile(t, "Open Compressed File", "T.ZIP"));  // once the list shows the archive
  ASSERT_TRUE(t.waitFor(kHeader)) << t.screenText();
  t.settle(50ms);

  // The form's title row is screen row 5 (the frame's work area starts at row 2, the form at
  // its row 3); it spans the screen's width, its inside starts at row 6, column 1.
  const auto title = t.find("View Compressed File");
  ASSERT_TRUE(title) << t.screenText();
  EXPECT_EQ(title->first, 5) << t.screenText();
  EXPECT_FALSE(t.contains("Open Compressed File")) << t.screenText();
  EXPECT_FALSE(t.contains("Leave Hexcraft v1.20")) << "the main menu is minimised\n" << t.screenText();
  const auto fileName = t.find("File Name: C:\\");
  ASSERT_TRUE(fileName) << t.screenText();
  EXPECT_EQ(fileName->first, 6);
  EXPECT_EQ(fileName->second, 1);
  EXPECT_NE(t.row(6).find("\\T.ZIP"), std::string::npos) << t.screenText();
  EXPECT_NE(t.row(7).find("File Date: "), std::string::npos) << t.screenText();
  EXPECT_NE(t.row(8).find("File Time: "), std::string::npos) << t.screenText();
  EXPECT_TRUE(t.contains("------------------- -------- -------- -------- ----------- -----------")) << t.screenText();
  EXPECT_TRUE(t.contains("README.TXT          01-02-00 03:04:06 363A3020           6           6")) << t.screenText();
  EXPECT_FALSE(t.contains("MEMBER29.DAT")) << "only the lines that fit are shown\n" << t.screenText();

  // Into the list and to its end: the last member comes into view.
  t.send(keys::Tab);
  t.settle(50ms);
  t.send(keys::End);
  ASSERT_TRUE(t.waitFor("MEMBER29.DAT        01-02-00 03:04:06", 10s)) << t.screenText();
  EXPECT_TRUE(t.contains("2,900       2,900")) << t.screenText();

  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitForGone(kHeader)) << t.screenText();
  ASSERT_TRUE(e2e::exitAtHexcraftMainMenu(t));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_FALSE(status->signaled);
  EXPECT_EQ(status->code, 0);
}

// The address sanitizer reserves terabytes of address space: no limit can be set under it.
constexpr bool kSanitized = kestrel_test::kAddressSanitizer;

TEST(ArchiveViewerE2e, ATinyArchiveStatingMillionsOfMembersListsAtOnceWithinALimit) {
  // A 2.6 KB 7z whose packed header (16 MiB) states 134,217,728 members and holds no name.
  const auto generator = std::filesystem::path(__FILE__).parent_path() / "../../services/archive/tests/hostile_7z.py";
  if (!std::filesystem::exists(generator) || std::system("command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the 7z generator or python3 is missing";
  }
  e2e::ScratchFolder folder("viewer-hostile-e2e");
  const std::string make = "python3 '" + generator.string() + "' '" + (folder.path() / "HOSTILE.7Z").string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // Hexcraft in 1 GiB of address space: a listing that believed the count would fail there.
  std::vector<std::string> argv = {e2e::programPath("hexcraft")};
  if (!kSanitized) argv = {"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\"", e2e::programPath("hexcraft")};
  Terminal t(argv, e2e::startedIn(folder.path()));
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('c'));
  ASSERT_TRUE(e2e::pickFile(t, "Open Compressed File", "HOSTILE.7Z"));
  ASSERT_TRUE(t.waitFor("No File(s) Found", 10s)) << t.screenText();
  EXPECT_TRUE(t.contains(kHeader)) << t.screenText();
  t.send(keys::alt('x'));
  ASSERT_TRUE(e2e::exitAtHexcraftMainMenu(t));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_EQ(status->code, 0);
}

// Listings that are not whole say why in their last line, in a real terminal: headers that need
// a password, and a set of volumes one of whose parts is missing.
TEST(ArchiveViewerE2e, AnEncryptedArchiveAndASetMissingAPartSayWhyTheyAreNotWhole) {
  if (std::system("command -v 7z >/dev/null 2>&1 && command -v zip >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "7z or zip is not installed";
  }
  e2e::ScratchFolder folder("viewer-not-whole-e2e");
  folder.write("in/A.BIN", std::string(70000, 'a'));
  folder.write("in/B.TXT", "b\n");
  const std::string in = (folder.path() / "in").string();
  ASSERT_EQ(std::system(("cd '" + in + "' && 7z a -bd -mhe=on -psecret ../HIDDEN.7Z A.BIN B.TXT >/dev/null && " +
                         "zip -q -0 -X -s 64k ../SET.ZIP A.BIN B.TXT && rm ../SET.z01")
                            .c_str()),
            0);
  struct Case {
    const char* archive;
    const char* line;
    const char* listed;  // what the list shows above the line
  };
  // A.BIN runs from the missing first part into SET.ZIP; B.TXT lies whole in SET.ZIP. The part
  // missing is named as the one opened is cased (zip named it SET.z01).
  for (const Case& c :
       {Case{"HIDDEN.7Z", "Names Need A Password: The Archive's Headers Are Encrypted", "No File(s) Found"},
        Case{"SET.ZIP", "Part Of The Set Missing: SET.Z01", "B.TXT"}}) {
    SCOPED_TRACE(c.archive);
    Terminal t({e2e::programPath("hexcraft")}, e2e::startedIn(folder.path().string()));
    ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
    t.send(keys::alt('c'));
    ASSERT_TRUE(e2e::pickFile(t, "Open Compressed File", c.archive));
    ASSERT_TRUE(t.waitFor(c.line, 10s)) << t.screenText();
    EXPECT_TRUE(t.contains(c.listed)) << t.screenText();
    EXPECT_FALSE(t.contains("A.BIN")) << t.screenText();
    t.send(keys::alt('x'));
    ASSERT_TRUE(e2e::exitAtHexcraftMainMenu(t));
    const auto status = t.waitExit(10s);
    ASSERT_TRUE(status) << t.screenText();
    EXPECT_EQ(status->code, 0);
  }
}

}  // namespace
