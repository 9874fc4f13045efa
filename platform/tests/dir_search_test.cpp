#include "dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>

#include "dir_listing.h"
#include "dos_path.h"
#include "run_error.h"
#include "temp_dir.h"

namespace {

using namespace platform;

TEST(WildcardMatch, MatchesLikeTheDosShell) {
  // The final ".*" of a pattern also matches a name without an extension, so README.* finds
  // README, while *.TXT does need its dot and refuses TXT. A question mark takes exactly one
  // character. Case is ignored for code page 437 letters too: 0x84 and 0x8E are small and capital
  // a-umlaut, 0x94 and 0x99 the same for o.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "MAKEFILE", true},
      {"*.*", ".PROFILE", true},
      {"*.TXT", "A.TXT", true},
      {"*.txt", "A.TXT", true},
      {"*.TXT", "A.TXT.BAK", false},
      {"*.TXT", "A.B.TXT", true},
      {"*.TXT", "TXT", false},
      {"*.TXT", ".TXT", true},
      {"**.TXT", "A.TXT", true},
      {"*.TXT", "A.TXTX", false},
      {"*\x84", "X\x8E", true},
      {"*?.TXT", ".TXT", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"A?C", "ABBC", false},
      {"*", "ANY.THING", true},
      {"README.*", "README", true},
      {"README.*", "README.1", true},
      {"READ*", "REAM", false},
      {"*A*B*", "XXAYYBZZ", true},
      {"*A*B", "XXAYYBZZ", false},
      {"FILE.TXT", "file.txt", true},
      {"", "X", false},
      {"*.", "X.", true},
      // A run of trailing stars matches the empty rest.
      {"A**", "A", true},
      {"A**", "AB", true},
      {"A***.*", "A", true},
      {"A*?*", "A", false},
      {"*\x84*", "\x8E", true},
      {"\x94.TXT", "\x99.TXT", true},
  };
  for (const auto& c : cases) EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// The cut falls after the last slash, backslash or drive colon. The separator stays with the
// directory, so the two parts joined give the spec again, and "C:" remains distinct from the root
// "C:\".
TEST(SearchSpec, SplitsDirectoryFromPattern) {
  const struct {
    const char* spec;
    const char* directory;
    const char* pattern;
  } cases[] = {
      {"*.TXT", "", "*.TXT"},     {"C:\\*.TXT", "C:\\", "*.TXT"}, {"SUB\\*.TXT", "SUB\\", "*.TXT"},
      {"C:*.TXT", "C:", "*.TXT"}, {"a/b/*.c", "a/b/", "*.c"},     {"SUB\\", "SUB\\", ""},
  };
  for (const auto& c : cases) {
    const SearchSpec parts = splitSearchSpec(c.spec);
    EXPECT_EQ(parts.directory, c.directory) << c.spec;
    EXPECT_EQ(parts.pattern, c.pattern) << c.spec;
  }
}

class DirSearchTest : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    // The base class must run first: it creates dir_, which makeFile() and the paths below need.
    TempDirTest::SetUp();
    makeFile("sub/one.txt");
    makeFile("sub/TWO.TXT");
    makeFile("sub/Two.txt");
    makeFile("sub/makefile");
    makeFile("sub/.hidden.txt");
    makeFile("sub/notes.doc");
    // A directory whose name fits *.TXT, to show that a search for files leaves it out.
    std::filesystem::create_directories(dir_ / "sub/folder.txt");
    std::filesystem::create_directories(dir_ / "sub/.git");
    // A link counts as the file it leads to, so link.txt is found and dangling.txt is not.
    std::filesystem::create_symlink("one.txt", dir_ / "sub/link.txt");
    std::filesystem::create_symlink("missing", dir_ / "sub/dangling.txt");
  }

  // Collects every match of a spec. An empty name ends the search, and a further next() must stay
  // empty. Sorting frees the expectations from the order in which the search returns names.
  static std::vector<std::string> all(const std::string& spec) {
    DirSearch search;
    std::vector<std::string> names;
    for (std::string name = search.first(spec); !name.empty(); name = search.next()) names.push_back(name);
    EXPECT_EQ(search.next(), "");
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DirSearchTest, ReturnsMatchingRegularFilesByVisibleName) {
  using Names = std::vector<std::string>;
  // TWO.TXT sorts before Two.txt in byte order and keeps the plain name, so the other shows as
  // TWO~1.TXT.
  EXPECT_EQ(all("SUB\\*.TXT"), (Names{"LINK.TXT", "ONE.TXT", "TWO.TXT", "TWO~1.TXT"}));
  EXPECT_EQ(all("sub/*.*"), (Names{"LINK.TXT", "MAKEFILE", "NOTES.DOC", "ONE.TXT", "TWO.TXT", "TWO~1.TXT"}));
  // Dot names appear only when the pattern itself starts with a dot. That rule belongs to the
  // search, as wildcardMatch() alone lets *.* match .PROFILE.
  EXPECT_EQ(all("SUB\\.*"), (Names{".HIDDEN.TXT"}));
  EXPECT_EQ(all("SUB\\one.TXT"), (Names{"ONE.TXT"}));
  EXPECT_EQ(all(currentDosDirectory() + "\\SUB\\M*"), (Names{"MAKEFILE"}));
  EXPECT_EQ(all("SUB\\*.BAK"), Names{});
  // A missing directory, a file used as a directory and an empty pattern all give no names and no
  // error.
  EXPECT_EQ(all("GONE\\*.*"), Names{});
  EXPECT_EQ(all("SUB\\ONE.TXT\\*.*"), Names{});
  EXPECT_EQ(all("SUB\\"), Names{});
}

TEST_F(DirSearchTest, ASearchAfterAChangeSeesIt) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(all("SUB\\*.TXT"), (Names{"LINK.TXT", "ONE.TXT", "TWO.TXT", "TWO~1.TXT"}));
  makeFile("sub/new.txt");
  std::filesystem::remove(dir_ / "sub/TWO.TXT");
  // With TWO.TXT gone, Two.txt has no twin left and moves up to the plain name.
  EXPECT_EQ(all("SUB\\*.TXT"), (Names{"LINK.TXT", "NEW.TXT", "ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(hostPathOf("SUB\\TWO.TXT"), host("sub/Two.txt")) << "the tag went with the file that had it";
}

TEST_F(DirSearchTest, FoundNamesOpenTheirOwnFiles) {
  // The search returns names without a directory, so they resolve only from inside the folder
  // searched.
  std::filesystem::current_path(dir_ / "sub");
  DirSearch search;
  for (std::string name = search.first("*.*"); !name.empty(); name = search.next()) {
    EXPECT_TRUE(std::filesystem::is_regular_file(hostPathOf(name))) << name;
  }
  EXPECT_EQ(hostPathOf("TWO~1.TXT"), host("sub/Two.txt"));
}

TEST_F(DirSearchTest, EachMatchKeepsItsHostFileWhenAnotherProgramMovesTheTags) {
  DirSearch search;
  std::vector<std::pair<std::string, std::string>> matches;  // visible, host
  for (std::string name = search.first("SUB\\TWO*.TXT"); !name.empty(); name = search.next())
    matches.emplace_back(name, search.hostName());
  std::sort(matches.begin(), matches.end());
  ASSERT_EQ(matches,
            (std::vector<std::pair<std::string, std::string>>{{"TWO.TXT", "TWO.TXT"}, {"TWO~1.TXT", "Two.txt"}}));
  EXPECT_EQ(search.hostDirectory(), host("sub"));
  // "TWO.txt" sorts between the two, so "Two.txt" moves on to TWO~2.TXT and TWO~1.TXT is now the
  // new file.
  makeFile("sub/TWO.txt");
  EXPECT_EQ(hostPathOf("SUB\\TWO~1.TXT"), host("sub/TWO.txt"));
  for (const auto& [visible, hostName] : matches) {
    const auto now = shownNameOf(search.hostDirectory(), hostName);
    ASSERT_TRUE(now) << visible;
    EXPECT_EQ(hostPathOf("SUB\\" + *now), host("sub/" + hostName)) << visible;
  }
  std::filesystem::remove(dir_ / "sub/Two.txt");
  EXPECT_FALSE(shownNameOf(search.hostDirectory(), "Two.txt")) << "a file gone is not found";
}

TEST_F(DirSearchTest, ListsSubdirectoriesAndFilesSorted) {
  const DirListing listing = listDirectory("SUB", "*.TXT");
  EXPECT_EQ(listing.hostDirectory, host("sub"));
  EXPECT_EQ(listing.directories, std::vector<std::string>{"FOLDER.TXT"});
  EXPECT_EQ(listing.files, (std::vector<std::string>{"LINK.TXT", "ONE.TXT", "TWO.TXT", "TWO~1.TXT"}));
  EXPECT_EQ(listDirectory("", "*.*").directories, std::vector<std::string>{"SUB"});
  // Unlike a search, a listing of a missing directory throws.
  try {
    listDirectory("GONE", "*.*");
    FAIL() << "no exception";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 76);
  }
}

TEST_F(DirSearchTest, ListsTenThousandEntries) {
  for (int i = 0; i < 10000; ++i) makeFile("many/f" + std::to_string(i) + (i % 2 ? ".txt" : ".dat"));
  const DirListing listing = listDirectory("MANY", "*.TXT");
  // Odd numbers get .txt, half of the 10000. The check is fatal because front() below needs a
  // non-empty list.
  ASSERT_EQ(listing.files.size(), 5000u);
  EXPECT_TRUE(std::is_sorted(listing.files.begin(), listing.files.end()));
  // The dot sorts before the digits, so F1.TXT comes ahead of F11.TXT.
  EXPECT_EQ(listing.files.front(), "F1.TXT");
}

// The folder a search listed is held for calls relative to it: the folder itself, wherever it
// has gone since, and never another one put under its path.
TEST_F(DirSearchTest, OpensTheListedFolderAndNoneInItsPlace) {
  DirSearch search;
  ASSERT_EQ(search.first("SUB\\ONE.TXT"), "ONE.TXT");
  const int held = search.openDirectory();
  ASSERT_GE(held, 0);
  std::filesystem::rename(dir_ / "sub", dir_ / "moved");
  struct stat st {};
  EXPECT_EQ(::fstatat(held, search.hostName().c_str(), &st, AT_SYMLINK_NOFOLLOW), 0) << "reached where it went";
  ::close(held);

  std::filesystem::create_directory(dir_ / "sub");
  makeFile("sub/one.txt");
  errno = 0;
  EXPECT_EQ(search.openDirectory(), -1) << "another folder under the listed one's path";
  EXPECT_EQ(errno, ESTALE);
  std::filesystem::remove_all(dir_ / "sub");
  errno = 0;
  EXPECT_EQ(search.openDirectory(), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
