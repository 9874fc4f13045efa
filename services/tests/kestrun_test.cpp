#include "kestrun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos_path.h"
#include "error_of.h"
#include "run_error.h"
#include "temp_dir.h"

namespace {

using namespace kestrun;

struct Stamp {
  int16_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const Stamp&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stamp& s) {
  return out << s.month << '-' << s.day << '-' << s.year << ' ' << s.hour << ':' << s.minute << ':' << s.second;
}

Stamp stampOf(const std::string& path) {
  Stamp s;
  GetFileDate(path, s.month, s.day, s.year);
  GetFileTime(path, s.hour, s.minute, s.second);
  return s;
}

using kestrel_test::errorOf;

class KestrunTest : public kestrel_test::TempDirTest {
 protected:
  // The base class sets up first, and the old TZ is read before setenv replaces it, so TearDown
  // can restore it.
  void SetUp() override {
    TempDirTest::SetUp();
    // Five hours behind UTC all year, so local and universal time differ and no DST gets in.
    const char* tz = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may stop being valid once the
    // environment changes.
    if (tz != nullptr) savedTz_ = tz;
    hadTz_ = tz != nullptr;
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    makeFile("file.txt", "hello");
  }
  void TearDown() override {
    // Restoring or removing TZ also takes the environment off a buffer that a test handed to
    // putenv.
    if (hadTz_) ::setenv("TZ", savedTz_.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    TempDirTest::TearDown();
  }
  // Takes the host spelling, not a DOS name. ASSERT cannot be used in a function that returns a
  // value; after a failed stat the zeroed struct gives 0.
  time_t mtimeOf(const std::string& relative) const {
    struct stat st {};
    EXPECT_EQ(::stat(host(relative).c_str(), &st), 0);
    return st.st_mtim.tv_sec;
  }

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

// The mtime check pins the stored moment: 04:05:06 local plus five hours. Reading back alone would
// also pass if both directions ignored the zone. 2000 is divisible by 400, so it has a February
// 29.
TEST_F(KestrunTest, StampIsSetAndReadInLocalTime) {
  SetFileDateTime("FILE.TXT", 1, 2, 2003, 4, 5, 6);
  EXPECT_EQ(mtimeOf("file.txt"), 1041498306);  // 2003-01-02 09:05:06 UTC
  EXPECT_EQ(stampOf("FILE.TXT"), (Stamp{1, 2, 2003, 4, 5, 6}));
  SetFileDateTime("file.txt", 2, 29, 2000, 23, 59, 59);
  EXPECT_EQ(stampOf("FILE.TXT"), (Stamp{2, 29, 2000, 23, 59, 59}));
}

// A program that changes TZ while it runs (and calls tzset) sees stamps in the new zone, however
// the environment was changed.
TEST_F(KestrunTest, ATimeZoneChangedWhileRunningIsFollowed) {
  const timespec times[2] = {{0, UTIME_OMIT}, {978422645, 0}};  // 2001-01-02 08:04:05 UTC
  ASSERT_EQ(::utimensat(AT_FDCWD, host("file.txt").c_str(), times, 0), 0);
  // putenv keeps this pointer in the environment instead of copying the text, so the buffer must
  // be static and outlive the test. Its 8 bytes just hold "TZ=EST5" and the terminating zero.
  static char putZone[] = "TZ=UTC\0";  // room for "TZ=EST5"
  // The steps build on one another: each starts from the environment the previous one left, so
  // their order matters. 08:04:05 UTC reads as hour 3 under EST5 and 8 under UTC; -1 means the
  // hour is taken from localtime_r.
  const struct {
    const char* change;
    std::function<void()> apply;
    int16_t hour;
  } steps[] = {
      {"set by the fixture", [] {}, 3},
      {"set again", [] { ::setenv("TZ", "UTC", 1); }, 8},
      {"taken out and set anew", [] { ::unsetenv("TZ"), ::setenv("TZ", "EST5", 1); }, 3},
      {"another entry taken out", [] { ::setenv("KESTRUN_TEST_OTHER", "1", 1), ::unsetenv("KESTRUN_TEST_OTHER"); }, 3},
      {"put", [] { ::putenv(putZone); }, 8},
      {"put text changed in place", [] { std::strcpy(putZone, "TZ=EST5"); }, 3},
      {"set over the put one", [] { ::setenv("TZ", "UTC", 1); }, 8},
      {"taken out: the host's own zone", [] { ::unsetenv("TZ"); }, -1},
      {"set where there was none", [] { ::setenv("TZ", "EST5", 1); }, 3},
  };
  for (const auto& step : steps) {
    step.apply();
    ::tzset();
    std::tm local{};
    ASSERT_NE(::localtime_r(&times[1].tv_sec, &local), nullptr);
    const int16_t hour = step.hour >= 0 ? step.hour : static_cast<int16_t>(local.tm_hour);
    EXPECT_EQ(stampOf("FILE.TXT"), (Stamp{1, 2, 2001, hour, 4, 5})) << step.change;
  }
}

// Host files TWIN.TXT and twin.txt show as TWIN.TXT and TWIN~1.TXT; a path reaches the file shown
// under it whatever case it is given in, never the host file that happens to be spelt so.
TEST_F(KestrunTest, APathReachesTheFileShownUnderItInAnyCase) {
  makeFile("TWIN.TXT", "upper");
  makeFile("twin.txt", "lower case");
  SetFileDateTime("TWIN~1.TXT", 1, 2, 2001, 3, 4, 5);
  SetFileDateTime("twin.txt", 6, 7, 1994, 8, 9, 10);
  EXPECT_EQ(mtimeOf("twin.txt"), 978422645);  // 2001-01-02 08:04:05 UTC: only the tagged name reached it
  EXPECT_EQ(stampOf("twin.txt"), (Stamp{6, 7, 1994, 8, 9, 10}));
  EXPECT_EQ(stampOf("TWIN.TXT"), (Stamp{6, 7, 1994, 8, 9, 10}));
  EXPECT_EQ(stampOf("Twin~1.txt"), (Stamp{1, 2, 2001, 3, 4, 5}));
  EXPECT_EQ(GetFileSize("twin~1.txt"), 10);
  EXPECT_EQ(GetFileSize("twin.txt"), 5);
}

// A stamp shown is never one looked at before another call of the same service: a second
// GetFileDate looks at the file again.
TEST_F(KestrunTest, EachDateShownIsLookedAtAfresh) {
  SetFileDateTime("FILE.TXT", 1, 2, 2003, 4, 5, 6);
  EXPECT_EQ(stampOf("FILE.TXT"), (Stamp{1, 2, 2003, 4, 5, 6}));
  const timespec times[2] = {{0, UTIME_OMIT}, {978422645, 0}};  // 2001-01-02 03:04:05 here
  // Changed on the host directly, not through SetFileDateTime, so only a new look at the file can
  // show the year 2001.
  ASSERT_EQ(::utimensat(AT_FDCWD, host("file.txt").c_str(), times, 0), 0);
  int16_t month = 0, day = 0, year = 0;
  GetFileDate("FILE.TXT", month, day, year);
  EXPECT_EQ((Stamp{month, day, year, 0, 0, 0}), (Stamp{1, 2, 2001, 0, 0, 0}));
}

// Setting a stamp resolves its path afresh: a case twin created since the date was read takes
// the plain name, and the stamp goes to it.
TEST_F(KestrunTest, SettingAStampReachesTheFileThePathNamesNow) {
  makeFile("twin.txt", "lower");
  // With one twin present, TWIN.TXT leads to twin.txt; once the upper-case file exists, twin.txt
  // is shown as TWIN~1.TXT. A path remembered from this read would stamp the wrong file.
  const Stamp before = stampOf("TWIN.TXT");
  makeFile("TWIN.TXT", "upper");
  SetFileDateTime("TWIN.TXT", 1, 2, 2001, 3, 4, 5);
  EXPECT_EQ(mtimeOf("TWIN.TXT"), 978422645);
  EXPECT_NE(mtimeOf("twin.txt"), 978422645);
  EXPECT_EQ(stampOf("TWIN~1.TXT"), before);
}

// 0 to 79 gain 2000 and 80 to 99 gain 1900; full years stay as given. 1902 lies before 1970 and
// 2079 beyond signed 32-bit seconds, so the range needs negative and wide times.
TEST_F(KestrunTest, TwoDigitYearsMeanNineteenEightyToTwentySeventyNine) {
  const struct {
    int16_t given;
    int16_t stored;
  } cases[] = {{0, 2000}, {79, 2079}, {80, 1980}, {99, 1999}, {1994, 1994}, {2100, 2100}, {1902, 1902}};
  for (const auto& c : cases) {
    SetFileDateTime("FILE.TXT", 6, 15, c.given, 12, 0, 0);
    EXPECT_EQ(stampOf("FILE.TXT"), (Stamp{6, 15, c.stored, 12, 0, 0})) << c.given;
  }
}

TEST_F(KestrunTest, ValuesOutsideTheCalendarLeaveTheStampAlone) {
  SetFileDateTime("FILE.TXT", 3, 4, 1995, 6, 7, 8);
  const Stamp before = stampOf("FILE.TXT");
  // Each row has one value out of range in an otherwise valid stamp. 1900 is no leap year, being
  // divisible by 100 but not by 400. Hour 24 and second 60 are refused, not carried over.
  const struct {
    int16_t month, day, year, hour, minute, second;
  } cases[] = {
      {13, 1, 1995, 0, 0, 0}, {0, 1, 1995, 0, 0, 0},  {4, 31, 1995, 0, 0, 0}, {4, 0, 1995, 0, 0, 0},
      {2, 29, 2001, 0, 0, 0}, {2, 29, 1900, 0, 0, 0}, {1, 1, 1995, 24, 0, 0}, {1, 1, 1995, 25, 0, 0},
      {1, 1, 1995, 0, 60, 0}, {1, 1, 1995, 0, 0, 60}, {1, 1, -1, 0, 0, 0},    {-1, 1, 1995, 0, 0, 0},
      {1, 1, 1995, -1, 0, 0}, {1, 1, 1995, 0, 0, -1}, {1, -5, 1995, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf([&] { SetFileDateTime("FILE.TXT", c.month, c.day, c.year, c.hour, c.minute, c.second); }), 0);
    EXPECT_EQ(stampOf("FILE.TXT"), before)
        << c.month << '/' << c.day << '/' << c.year << ' ' << c.hour << ':' << c.minute << ':' << c.second;
  }
}

TEST_F(KestrunTest, AStampTheFileSystemCannotHoldIsNotStoredClamped) {
  SetFileDateTime("FILE.TXT", 3, 4, 1995, 6, 7, 8);
  const Stamp before = stampOf("FILE.TXT");
  for (const int16_t year : {int16_t{1000}, int16_t{32000}}) {
    SetFileDateTime("FILE.TXT", 5, 6, year, 7, 8, 9);
    const Stamp after = stampOf("FILE.TXT");
    // Stored as given where the file system can hold it (tmpfs), else left alone (ext4).
    EXPECT_TRUE(after == before || after == (Stamp{5, 6, year, 7, 8, 9})) << after;
    // Back to the known stamp: where year 1000 was stored but 32000 is refused, the next
    // comparison with `before` would otherwise fail.
    SetFileDateTime("FILE.TXT", 3, 4, 1995, 6, 7, 8);
  }
}

TEST_F(KestrunTest, SettingTheStampKeepsTheAccessTime) {
  const timespec times[2] = {{1000000000, 0}, {UTIME_OMIT, UTIME_OMIT}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("file.txt").c_str(), times, 0), 0);
  SetFileDateTime("FILE.TXT", 7, 8, 2010, 9, 10, 11);
  struct stat st {};
  ASSERT_EQ(::stat(host("file.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
}

TEST_F(KestrunTest, MissingFilesRaiseTheirErrors) {
  int16_t a = 0, b = 0, c = 0;
  EXPECT_EQ(errorOf([&] { GetFileDate("NONE.TXT", a, b, c); }), 53);
  EXPECT_EQ(errorOf([&] { GetFileTime("GONE\\NONE.TXT", a, b, c); }), 76);
  EXPECT_EQ(errorOf([&] { GetFileSize("NONE.TXT"); }), 53);
  EXPECT_EQ(errorOf([&] { SetFileDateTime("NONE.TXT", 1, 1, 1995, 0, 0, 0); }), 53);
  // Month 13 is invalid too, yet the missing folder is what gets reported: bad calendar values do
  // not hide a path error.
  EXPECT_EQ(errorOf([&] { SetFileDateTime("GONE\\NONE.TXT", 13, 1, 1995, 0, 0, 0); }), 76);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "NONE.TXT"));
}

TEST_F(KestrunTest, OnlyFilesAndFoldersTakeAStamp) {
  std::filesystem::create_directory(dir_ / "folder");
  SetFileDateTime("FOLDER", 3, 4, 1995, 6, 7, 8);
  EXPECT_EQ(stampOf("FOLDER"), (Stamp{3, 4, 1995, 6, 7, 8}));

  ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(host("pipe"), dir_ / "to_pipe");
  const time_t pipeStamp = mtimeOf("pipe");
  struct Case {
    const char* path;
    int16_t month;  // 13: no such date, refused all the same
  };
  for (const Case c : {Case{"PIPE", 1}, Case{"TO_PIPE", 1}, Case{"PIPE", 13}, Case{"/dev/null", 1}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(errorOf([&] { SetFileDateTime(c.path, c.month, 2, 1996, 3, 4, 5); }), 54);
  }
  EXPECT_EQ(mtimeOf("pipe"), pipeStamp);
}

// Root searches every folder, so under root the look is made by the user nobody, in a child
// that has given up root as setpriv --reuid --regid --clear-groups would.
TEST_F(KestrunTest, AFolderThatMayNotBeSearchedRaisesPermissionDenied) {
  makeFile("closed/inside.txt");
  std::filesystem::permissions(dir_ / "closed", std::filesystem::perms::none);
  const auto lookInside = [] {
    int16_t a = 0, b = 0, c = 0;
    return errorOf([&] { GetFileDate("CLOSED\\INSIDE.TXT", a, b, c); });
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(lookInside(), 70);
  } else {
    // The test folder may be read and searched by nobody (the name CLOSED is found by reading
    // it); only "closed" is shut.
    std::filesystem::permissions(dir_, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(200);
      ::_exit(lookInside());
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 200) << "could not become the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 70);
  }
  std::filesystem::permissions(dir_ / "closed", std::filesystem::perms::owner_all);
}

TEST_F(KestrunTest, FileExistsAndSize) {
  std::filesystem::create_directory(dir_ / "folder");
  EXPECT_NE(FileExists("FILE.TXT"), 0);
  EXPECT_NE(FileExists("file.txt"), 0);
  EXPECT_EQ(FileExists("NONE.TXT"), 0);
  EXPECT_EQ(FileExists("FOLDER"), 0);
  EXPECT_EQ(FileExists("D:\\FILE.TXT"), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(GetFileSize("FILE.TXT"), 5);
  // Grown by a hole, so hardly any disk space is used where the file system has sparse files. A
  // size cut to 32 bits would come back as 1.
  std::filesystem::resize_file(dir_ / "file.txt", (uint64_t{4} << 30) + 1);
  EXPECT_EQ(GetFileSize("FILE.TXT"), (int64_t{4} << 30) + 1);
}

TEST(GetProgramPath, WritesTheOwnPathInDosForm) {
  std::string text(80, ' ');
  int16_t length = 0;
  GetProgramPath(text, length);
  ASSERT_GT(length, 3);
  const std::string path = text.substr(0, static_cast<std::size_t>(length));
  EXPECT_EQ(path.rfind("C:\\", 0), 0u);
  EXPECT_EQ(path.find('/'), std::string::npos);
  EXPECT_EQ(std::filesystem::path(platform::hostPathOf(path)), std::filesystem::canonical("/proc/self/exe"));
  EXPECT_EQ(text.size(), std::max<std::size_t>(80, path.size()));
  EXPECT_EQ(text.find_first_not_of(' ', path.size()), std::string::npos);
}

TEST(SplitPath, SplitsDriveDirectoryAndName) {
  // The directory loses its closing backslash unless it is the root, slashes become backslashes,
  // and letters keep their case. A digit is no drive letter, so 1:X is all name.
  const struct {
    const char* path;
    const char* drive;
    const char* directory;
    const char* name;
  } cases[] = {
      {"*.TXT", "", "", "*.TXT"},
      {"C:\\*.TXT", "C", "\\", "*.TXT"},
      {"SUB\\*.TXT", "", "SUB", "*.TXT"},
      {".\\*.TXT", "", ".", "*.TXT"},
      {"C:\\DOCS\\*.TXT", "C", "\\DOCS", "*.TXT"},
      {"C:*.TXT", "C", "", "*.TXT"},
      {"c:/docs/sub/a.txt", "c", "\\docs\\sub", "a.txt"},
      {"\\A.TXT", "", "\\", "A.TXT"},
      {"C:\\DOCS\\", "C", "\\DOCS", ""},
      {"SUB\\\\X", "", "SUB", "X"},
      {"", "", "", ""},
      {"1:X", "", "", "1:X"},
  };
  for (const auto& c : cases) {
    std::string drive, directory, name;
    // -1 becomes a huge count in substr, which yields the whole padded text, so a length left
    // unset shows up as a mismatch.
    int16_t driveLength = -1, directoryLength = -1, nameLength = -1;
    SplitPath(c.path, drive, driveLength, directory, directoryLength, name, nameLength);
    EXPECT_EQ(drive.substr(0, static_cast<std::size_t>(driveLength)), c.drive) << c.path;
    EXPECT_EQ(directory.substr(0, static_cast<std::size_t>(directoryLength)), c.directory) << c.path;
    EXPECT_EQ(name.substr(0, static_cast<std::size_t>(nameLength)), c.name) << c.path;
    EXPECT_EQ(drive.size(), 1u);
    EXPECT_EQ(directory.size(), 256u);
    EXPECT_EQ(name.size(), 256u);
    EXPECT_EQ(name.find_first_not_of(' ', static_cast<std::size_t>(nameLength)), std::string::npos);
  }
}

// 300 and 301 exceed the usual 256 characters, so the strings must grow instead of cutting the
// part. The leading backslash makes up the 301.
TEST(SplitPath, LongerPartsComeBackWhole) {
  const std::string longName(300, 'N');
  std::string drive, directory, name;
  int16_t driveLength = 0, directoryLength = 0, nameLength = 0;
  SplitPath("\\" + longName + "\\" + longName, drive, driveLength, directory, directoryLength, name, nameLength);
  EXPECT_EQ(directory, "\\" + longName);
  EXPECT_EQ(directoryLength, 301);
  EXPECT_EQ(name, longName);
  EXPECT_EQ(nameLength, 300);
}

TEST(TranslateText, ReplacesEachCharacterByItsTableEntry) {
  std::string table(256, '.');
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = static_cast<char>(c - 'A' + 'a');
  table[0] = '0';
  table[255] = '!';
  // The explicit length 6 keeps the zero byte in the text. Byte 255 must index as unsigned, since
  // as a signed char it would be -1; z maps to the filler dot.
  std::string text("AB\0C\xFFz", 6);
  TranslateText(text, table);
  EXPECT_EQ(text, "ab0c!.");
  std::string kept = "ABC";
  EXPECT_EQ(errorOf([&] { TranslateText(kept, "short"); }), 5);
  EXPECT_EQ(kept, "ABC");
}

// INT32_MIN has the size 2147483648, one more than int32_t holds, so the sign cannot simply be
// flipped in 32 bits. 24855 days take 2147472000 of it, leaving 11648 seconds: 3 hours, 14
// minutes, 8 seconds.
TEST(FormatDuration, NamesTheUnitsThatAreNotZero) {
  const struct {
    int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 seconds"},
      {1, "1 second"},
      {5, "5 seconds"},
      {60, "1 minute"},
      {65, "1 minute, 5 seconds"},
      {3600, "1 hour"},
      {7384, "2 hours, 3 minutes, 4 seconds"},
      {86400 + 7201, "1 day, 2 hours, 1 second"},
      {2 * 86400, "2 days"},
      {-65, "minus 1 minute, 5 seconds"},
      {INT32_MIN, "minus 24855 days, 3 hours, 14 minutes, 8 seconds"},
      {INT32_MAX, "24855 days, 3 hours, 14 minutes, 7 seconds"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(Housekeeping, HighlightSettingAndIdleYield) {
  EXPECT_EQ(GetInitialScreenSetting(), 15);
  IdleYield();  // returns
}

}  // namespace
