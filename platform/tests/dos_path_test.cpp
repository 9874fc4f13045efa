#include "dos_path.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>

#include "binary_file.h"
#include "host_directory.h"
#include "run_error.h"
#include "temp_dir.h"

namespace {

using namespace platform;

class DosPathTest : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    makeFile("docs/readme.txt", "lower");
    makeFile("docs/README.TXT", "upper");
    makeFile("docs/Notes.md");
    makeFile("docs/back\\slash.txt");
    makeFile("docs/\xE6\x97\xA5\xE6\x9C\xAC.txt");  // a name in Japanese
    makeFile("docs/\xFF.bin");                      // no valid UTF-8
    makeFile("docs/tab\there");
    makeFile("docs/averylongfilename.text");
    makeFile("docs/caf\xC3\xA9");
    makeFile("sub/x");
  }

  int errorOf(const std::string& dosPath) {
    try {
      hostPathOf(dosPath);
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  }
};

TEST_F(DosPathTest, TypedPathsNameTheirHostFiles) {
  const std::string here = currentDosDirectory();
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"DOCS\\NOTES.MD", "docs/Notes.md"},
      {"docs/notes.md", "docs/Notes.md"},
      {"sub\\X", "sub/x"},
      {"C:SUB\\X", "sub/x"},
      {"c:sub/x", "sub/x"},
      {".\\SUB\\..\\DOCS\\.\\NOTES.MD", "docs/Notes.md"},
      {"SUB\\\\X", "sub/x"},
      {"SUB\\", "sub"},
      {here + "\\SUB\\X", "sub/x"},
      {"NEW.TXT", "NEW.TXT"},  // missing names are kept as typed
      {"sub\\New\\Y", "sub/New/Y"},
      {"DOCS\\README.TXT", "docs/README.TXT"},
      {"DOCS\\readme.txt", "docs/README.TXT"},  // in any case, the name shown plainly: the first
      {"DOCS\\Readme.Txt", "docs/README.TXT"},  // in byte order
      {"DOCS\\README~1.TXT", "docs/readme.txt"},
      {"DOCS\\CAF\x82", "docs/caf\xC3\xA9"},
      {"DOCS\\AVERYLONGFILENAME.TEXT", "docs/averylongfilename.text"},
  };
  for (const auto& c : cases) EXPECT_EQ(hostPathOf(c.dos), host(c.host)) << c.dos;
  for (const char* root : {"\\", "/", "C:\\", "c:/", "\\..\\..", "C:\\.."}) EXPECT_EQ(hostPathOf(root), "/") << root;
}

TEST_F(DosPathTest, BadPathsAreRefused) {
  EXPECT_EQ(errorOf("D:\\X"), 76);
  EXPECT_EQ(errorOf("a:X"), 76);
  EXPECT_EQ(errorOf(""), 64);
  EXPECT_EQ(errorOf("A\x01"
                    "B"),
            64);
  EXPECT_EQ(errorOf("1:X"), 64);
}

TEST_F(DosPathTest, EveryVisibleNameLeadsBackToItsOwnFile) {
  const auto entries = readHostDirectory(host("docs"));
  std::set<std::string> seen;
  for (const auto& entry : entries) {
    EXPECT_TRUE(seen.insert(entry.visibleName).second) << entry.visibleName;
    for (const char ch : entry.visibleName) {
      const auto c = static_cast<unsigned char>(ch);
      EXPECT_TRUE(c >= 0x20 && c != 0x7F && c != '\\') << entry.visibleName;
    }
    EXPECT_EQ(hostPathOf("DOCS\\" + entry.visibleName), host("docs/" + entry.hostName)) << entry.visibleName;
    EXPECT_EQ(dosPathOf(host("docs/" + entry.hostName)), currentDosDirectory() + "\\DOCS\\" + entry.visibleName);
  }
  EXPECT_EQ(seen.size(), 9u);
  EXPECT_TRUE(seen.count("README.TXT") && seen.count("README~1.TXT") && seen.count("BACK_SLASH~1.TXT") &&
              seen.count("__~1.TXT") && seen.count("_~1.BIN") && seen.count("TAB_HERE~1"));
  // The same names on a second look.
  const auto again = readHostDirectory(host("docs"));
  for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].visibleName, entries[i].visibleName);
}

TEST_F(DosPathTest, AnEditThroughATaggedNameLandsOnThatFile) {
  BinaryFile file("DOCS\\README~1.TXT");
  const std::array<uint8_t, 1> z = {'L'};
  file.writeAt(1, z);
  file.close();
  EXPECT_EQ(readFile(host("docs/readme.txt")), "Lower");
  EXPECT_EQ(readFile(host("docs/README.TXT")), "upper");
}

// Host names that the DOS rules (blanks and trailing dots taken off, capitals, code page 437)
// cannot carry unchanged, each with the name it shows under; then typed names and what they reach.
TEST_F(DosPathTest, EveryHostNameShowsUnderANameOfItsOwnThatLeadsBackToIt) {
  const struct {
    const char* host;
    const char* visible;
  } names[] = {
      {"X.TXT", "X.TXT"},
      {"X.TXT ", "X~1.TXT"},        // a trailing blank
      {" LEAD.TXT", "LEAD~1.TXT"},  // a leading blank, with no plain neighbour
      {"DOT.", "DOT~1"},            // a trailing dot
      {"DOT", "DOT"},
      {"...", "~1"},
      {"TWIN.TXT", "TWIN.TXT"},  // case twins: the first in byte order plainly
      {"twin.txt", "TWIN~1.TXT"},
      {"\xC3\xA4\xC3\xB6\xC3\xBC.txt", "\x8E\x99\x9A.TXT"},  // small a, o, u umlaut fold to capitals
      {"\xC3\x84.txt", "\x8E.TXT"},                          // capital and small a-umlaut: twins
      {"\xC3\xA4.txt", "\x8E~1.TXT"},
      {"\xC3\xA2.txt", "\x83.TXT"},     // a-circumflex has no capital in code page 437
      {"a*b?.txt", "A_B_~1.TXT"},       // wildcards would make the name a pattern
      {"\xE6\x97\xA5.txt", "_~1.TXT"},  // no code page 437 form
  };
  for (const auto& n : names) makeFile(std::string("names/") + n.host, n.host);
  const std::string dir = currentDosDirectory() + "\\NAMES\\";
  for (const auto& n : names) {
    EXPECT_EQ(dosPathOf(host("names/") + n.host), dir + n.visible) << n.host;
    EXPECT_EQ(hostPathOf(dir + n.visible), host("names/") + n.host) << n.visible;
  }
  std::set<std::string> listed;
  for (const auto& entry : readHostDirectory(host("names"))) listed.insert(entry.visibleName);
  std::set<std::string> wanted;
  for (const auto& n : names) wanted.insert(n.visible);
  EXPECT_EQ(listed, wanted);

  const struct {
    const char* typed;
    const char* host;
  } typed[] = {
      {"x.txt", "X.TXT"},           {"twin.txt", "TWIN.TXT"},  // the name shown plainly, whatever the case typed
      {"Twin~1.Txt", "twin.txt"},   {"\x84\x94\x81.txt", "\xC3\xA4\xC3\xB6\xC3\xBC.txt"},
      {"\x84.TXT", "\xC3\x84.txt"}, {"\x84~1.txt", "\xC3\xA4.txt"},
      {"lead~1.txt", " LEAD.TXT"},  {"dot", "DOT"},
      {"LEAD.TXT", "LEAD.TXT"},  // no entry shows so: a new file of that name
  };
  for (const auto& t : typed)
    EXPECT_EQ(hostPathOf("NAMES\\" + std::string(t.typed)), host("names/") + t.host) << t.typed;
}

TEST(VisibleNames, TagsLaterNamesOfAGroupAndSkipTakenTags) {
  const struct {
    std::vector<std::string> host;
    std::vector<std::string> visible;
  } cases[] = {
      {{"readme.txt", "README.TXT", "Readme.txt"}, {"README~2.TXT", "README.TXT", "README~1.TXT"}},
      {{"readme.txt", "README~1.TXT", "README.TXT"}, {"README~2.TXT", "README~1.TXT", "README.TXT"}},
      {{"a\\b", "a_b"}, {"A_B~1", "A_B"}},
      {{".profile", ".PROFILE"}, {".PROFILE~1", ".PROFILE"}},
      {{"x.tar.gz"}, {"X.TAR.GZ"}},
      {{"b.txt", "a.txt", "C"}, {"B.TXT", "A.TXT", "C"}},
      // Lossless names, the twin last: every name is looked at before any shows plainly.
      {{"x.txt", "y.txt", "X.TXT"}, {"X~1.TXT", "Y.TXT", "X.TXT"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(visibleNames(c.host), c.visible);
}

TEST_F(DosPathTest, HostPathsShowInDosForm) {
  EXPECT_EQ(dosPathOf("/"), "C:\\");
  const std::string here = currentDosDirectory();
  EXPECT_EQ(here.rfind("C:\\", 0), 0u);
  EXPECT_EQ(hostPathOf(here), dir_.string());
  EXPECT_EQ(dosPathOf("docs/../sub/x"), here + "\\SUB\\X");
  EXPECT_EQ(dosPathOf(host("docs/not-there.txt")), here + "\\DOCS\\NOT-THERE.TXT");
}

TEST_F(DosPathTest, ChangesTheCurrentDirectory) {
  changeDosDirectory("SUB");
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "sub");
  changeDosDirectory("..\\DOCS");
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "docs");
  try {
    changeDosDirectory("GONE");
    FAIL() << "no exception";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 76);
  }
  EXPECT_EQ(std::filesystem::current_path(), dir_ / "docs");
  EXPECT_EQ(availableDrives(), std::vector<char>{'C'});
}

}  // namespace
