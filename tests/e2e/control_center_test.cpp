// The Control Center in a real terminal, beside the real clockset and tailwipe: a tool started
// from its button takes over the terminal the Control Center gave back, and a tool that is not
// there is reported while the main menu stays.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "child_process.h"
#include "dos_path.h"
#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;
using e2e::terminalGivenBack;

const std::string kBanner = "Kestrel Control Center v1.20          November 1, 1994";

std::string kestrelPath() { return e2e::programPath("kestrel"); }

// The Exit button is the last control drawn; the panel shows Hexcraft's description.
testing::AssertionResult mainMenuShown(Terminal& t) {
  return e2e::mainMenuShown(t, {"Edit Files in Hexadecimal", "Exit"});
}

TEST(ControlCenterE2e, ClocksetStartedWithOptionsShowsItsHelpOnTheGivenBackTerminal) {
  Terminal t({kestrelPath()});
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('c'));
  ASSERT_TRUE(t.waitFor("Please Enter Command Line Options:")) << t.screenText();
  EXPECT_TRUE(t.contains("Clockset Command Line Options")) << t.screenText();
  t.type("/?");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Syntax: CLOCKSET.EXE", 10s)) << t.screenText();
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_FALSE(status->signaled) << status->text();
  EXPECT_TRUE(terminalGivenBack(t));
  // The normal screen: the Control Center's banner, then Clockset's own banner and help.
  const auto banner = t.find(kBanner);
  const auto clockset = t.find("Clockset v1.20 (Kestrel)");
  ASSERT_TRUE(banner.has_value()) << t.screenText();
  ASSERT_TRUE(clockset.has_value()) << t.screenText();
  EXPECT_LT(banner->first, clockset->first) << t.screenText();
  EXPECT_TRUE(t.contains("Example: CLOCKSET.EXE /D:11-01-1994 /T:00:00:00 *.*")) << t.screenText();
}

TEST(ControlCenterE2e, MissingToolIsReportedAndTheMainMenuStays) {
  Terminal t({kestrelPath()});
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('p'));  // Pageview is not part of this build
  ASSERT_TRUE(t.waitFor("Pageview Command Line Options")) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Cannot Chain To Executable!")) << t.screenText();
  EXPECT_TRUE(t.contains("PAGEVIEW Non-Existant!")) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("Cannot Chain To Executable!")) << t.screenText();
  EXPECT_TRUE(t.altScreen()) << "the forms screen is back";
  EXPECT_TRUE(t.contains("Pageview v1.20 (Kestrel)")) << t.screenText();
  t.send(keys::CtrlF4);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_EQ(status->code, 0) << status->text();
  EXPECT_TRUE(terminalGivenBack(t));
}

TEST(ControlCenterE2e, TailwipeGetsTheTypedFileName) {
  // A file name with characters a shell would act on reaches Tailwipe as typed.
  const e2e::ScratchFolder folder("kestrel-cc-e2e");
  ASSERT_FALSE(folder.path().empty());
  const std::string name = "a;b$x.txt";
  folder.write(name, std::string("one\x1Atwo", 7));
  const Terminal::Options options = e2e::startedIn(folder.path());
  Terminal t({kestrelPath()}, options);
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('t'));
  ASSERT_TRUE(t.waitFor("TAILWIPE Command Line Options")) << t.screenText();
  t.type(name);
  t.send(keys::Enter);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_TRUE(terminalGivenBack(t));
  EXPECT_EQ(folder.read(name), "one two") << t.screenText();
}

// The suite under a sticky folder that anyone may write (a clone under /tmp): once the Control
// Center runs, another user (nobody) adds a folder whose name differs from the suite's only in
// case, or one named as the "~1" alias the suite's folder had at start-up, each with a CLOCKSET
// of their own. The Clockset button still starts the real clockset beside the running program.
TEST(ControlCenterE2e, NamesAnotherUserAddsOnTheWayDoNotChooseTheTool) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user (nobody) beside it";
  namespace fs = std::filesystem;
  for (const bool twinAtStart : {false, true}) {
    SCOPED_TRACE(twinAtStart ? "the stale ~1 alias" : "a case twin made after start-up");
    const e2e::ScratchFolder top("kestrel-cc-twin");
    ASSERT_FALSE(top.path().empty());
    fs::permissions(top.path(), fs::perms(01777));
    const fs::path bin = top.path() / "kestrel" / "bin";
    fs::create_directories(bin);
    const fs::path built = fs::path(kestrelPath()).parent_path();
    for (const auto& entry : fs::directory_iterator(built)) {
      const std::string name = entry.path().filename().string();
      if (name == "kestrel" || name == "clockset" || name.find(".so") != std::string::npos)
        fs::copy(entry.path(), bin / name, fs::copy_options::copy_symlinks);
    }
    const fs::path marker = top.path() / "planted-ran";
    const auto plant = [&](const fs::path& folder) {
      return kestrel_test::inChild([&] {
               if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
               fs::create_directories(folder / "BIN");
               std::ofstream(folder / "BIN" / "CLOCKSET") << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
               fs::permissions(folder / "BIN" / "CLOCKSET", fs::perms(0755));
               return 0;
             }) == 0;
    };
    const fs::path twin = top.path() / "KESTREL";
    if (twinAtStart) {
      ASSERT_TRUE(kestrel_test::inChild([&] {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
                    fs::create_directory(twin);
                    return 0;
                  }) == 0);
    }
    const std::string shown = platform::dosPathReaching(bin.parent_path().string());
    Terminal t({(bin / "kestrel").string()});
    ASSERT_TRUE(mainMenuShown(t));
    if (twinAtStart) {
      ASSERT_TRUE(kestrel_test::inChild([&] {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
                    fs::remove_all(twin);
                    return 0;
                  }) == 0);
      ASSERT_TRUE(plant(top.path() / shown.substr(shown.rfind('\\') + 1)));
    } else {
      ASSERT_TRUE(plant(twin));
    }
    t.send(keys::alt('c'));
    ASSERT_TRUE(t.waitFor("Please Enter Command Line Options:")) << t.screenText();
    t.type("/?");
    t.send(keys::Enter);
    ASSERT_TRUE(t.waitFor("Syntax: CLOCKSET.EXE", 10s)) << t.screenText();
    const auto status = t.waitExit(10s);
    ASSERT_TRUE(status.has_value()) << t.screenText();
    EXPECT_FALSE(fs::exists(marker)) << "the other user's CLOCKSET ran";
  }
}

// Started through a symbolic link in another user's folder, with their own clockset beside the
// link and first on PATH, the Control Center still starts the clockset beside its own program.
TEST(ControlCenterE2e, ALinkToItInAnotherFolderStartsTheRealSibling) {
  namespace fs = std::filesystem;
  const e2e::ScratchFolder top("kestrel-cc-link");
  ASSERT_FALSE(top.path().empty());
  const fs::path theirs = top.path() / "theirs";
  fs::create_directories(theirs);
  fs::create_symlink(kestrelPath(), theirs / "kestrel");
  const fs::path marker = top.path() / "planted-ran";
  for (const char* name : {"clockset", "CLOCKSET"}) {
    std::ofstream(theirs / name) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    fs::permissions(theirs / name, fs::perms(0755));
  }
  Terminal::Options options;
  options.env = {{"PATH", theirs.string() + ":/usr/bin:/bin"}};
  Terminal t({(theirs / "kestrel").string()}, options);
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('c'));
  ASSERT_TRUE(t.waitFor("Please Enter Command Line Options:")) << t.screenText();
  t.type("/?");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Syntax: CLOCKSET.EXE", 10s)) << t.screenText();
  ASSERT_TRUE(t.waitExit(10s).has_value()) << t.screenText();
  EXPECT_FALSE(fs::exists(marker)) << "a clockset beside the link ran";
}

}  // namespace
