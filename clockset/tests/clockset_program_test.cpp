// Runs the real clockset on files in a temporary folder and compares its whole output.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "exfat_mount.h"
#include "immutable_file.h"
#include "process.h"
#include "temp_dir.h"

namespace {

using kestrel_test::ProcessResult;
using kestrel_test::TempDir;

const std::string kBanner =
    "Clockset v1.20 (Kestrel)               November 1, 1994\n"
    "Copyright (C) 1994 Kestrel Software.  All rights reserved.\n"
    "\n";
const std::string kHeader =
    "  File Name   Old Date  Old Time  New Date  New Time\n"
    "------------ ---------- -------- ---------- --------\n";
const std::string kHelp =
    " Syntax: CLOCKSET.EXE {/D{:}{date}} {/T{:}{time}} {files}\n"
    "Example: CLOCKSET.EXE /D:11-01-1994 /T:00:00:00 *.*\n"
    "\n";

// Seconds since the epoch of a UTC date and time (the tests run the program with TZ=UTC).
time_t utc(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

void setStamp(const std::filesystem::path& file, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

time_t stampOf(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
  return info.st_mtim.tv_sec;
}

ProcessResult runClockset(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
  kestrel_test::ProcessOptions options;
  options.cwd = cwd;
  return kestrel_test::runProcess(kestrel_test::programBesideTest("clockset"), args, options);
}

// The DOS form of a host folder: "/tmp/kestrel-test-ab12" -> "C:\TMP\KESTREL-TEST-AB12".
std::string dosFormOf(const std::filesystem::path& hostFolder) {
  std::string text = "C:" + hostFolder.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

class ClocksetProgram : public ::testing::Test {
 protected:
  // One file, A.TXT, stamped 05-06-1990 07:08:10.
  void SetUp() override { setStamp(dir_.write("A.TXT", "a"), kOld); }
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }

  static inline const time_t kOld = utc(1990, 5, 6, 7, 8, 10);
  TempDir dir_;
};

TEST_F(ClocksetProgram, WithoutDateOrTimeOnlyLists) {
  setStamp(dir_.write("LONGFILENAME.TEXT", "b"), utc(2001, 12, 31, 23, 59, 58));
  const ProcessResult r = runClockset(dir_.path(), {"*.*"});
  // The order of the lines is the host's listing order.
  std::string lines;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    lines += entry.path().filename() == "A.TXT" ? "A.TXT        05-06-1990 07:08:10 *** Not Changed ***\n"
                                                : "LONGFILENAME.TEXT 12-31-2001 23:59:58 *** Not Changed ***\n";
  }
  EXPECT_EQ(r.output, kBanner + kHeader + lines + "\n");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(stampOf(file("A.TXT")), kOld);
}

TEST_F(ClocksetProgram, SetsDateAndTimeAndShowsTheStampReadBack) {
  const ProcessResult r = runClockset(dir_.path(), {"/d:11-01-1994", "/t:13:14:15", "a.txt"});
  EXPECT_EQ(r.output, kBanner + kHeader + "A.TXT        05-06-1990 07:08:10 11-01-1994 13:14:15\n\n");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(stampOf(file("A.TXT")), utc(1994, 11, 1, 13, 14, 15));
}

TEST_F(ClocksetProgram, PartNotGivenKeepsTheFilesOwnValue) {
  struct Case {
    const char* option;
    const char* newColumns;
    time_t stored;
  };
  const Case cases[] = {
      {"/T:23:59:58", "05-06-1990 23:59:58", utc(1990, 5, 6, 23, 59, 58)},
      {"/D:02-29-1996", "02-29-1996 07:08:10", utc(1996, 2, 29, 7, 8, 10)},
      {"/D:11-01-94", "11-01-1994 07:08:10", utc(1994, 11, 1, 7, 8, 10)},  // the services widen the year
      {"/D:", "*** Not Changed ***", kOld},
  };
  for (const auto& c : cases) {
    setStamp(file("A.TXT"), kOld);
    const ProcessResult r = runClockset(dir_.path(), {c.option, "*.TXT"});
    EXPECT_EQ(r.output, kBanner + kHeader + "A.TXT        05-06-1990 07:08:10 " + c.newColumns + "\n\n") << c.option;
    EXPECT_EQ(stampOf(file("A.TXT")), c.stored) << c.option;
  }
}

TEST_F(ClocksetProgram, ValuesOutsideTheCalendarLeaveTheStampAlone) {
  for (const char* option : {"/D:13-01-1994", "/D:04-31-1994", "/D:01-32-1994", "/D:02-29-1995", "/T:25:00:00",
                             "/T:10:60:00", "/D:1-1-1994"}) {
    const ProcessResult r = runClockset(dir_.path(), {option, "A.TXT"});
    EXPECT_EQ(r.output, kBanner + kHeader + "A.TXT        05-06-1990 07:08:10 05-06-1990 07:08:10\n\n") << option;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(stampOf(file("A.TXT")), kOld) << option;
  }
}

TEST_F(ClocksetProgram, SpecificationsWithDirectoriesReachTheRightFiles) {
  std::filesystem::create_directory(file("SUB"));
  setStamp(dir_.write("SUB/B.TXT", "b"), kOld);
  struct Case {
    std::string cwd, spec, match, file;
  };
  const Case cases[] = {
      {"", "SUB\\*.TXT", "B.TXT", "SUB/B.TXT"},
      {"", "sub/b.txt", "B.TXT", "SUB/B.TXT"},
      {"SUB", ".\\*.TXT", "B.TXT", "SUB/B.TXT"},
      {"SUB", "..\\A.*", "A.TXT", "A.TXT"},
      {"SUB", dosFormOf(dir_.path()) + "\\*.TXT", "A.TXT", "A.TXT"},
  };
  for (const auto& c : cases) {
    setStamp(file(c.file), kOld);
    const ProcessResult r = runClockset(dir_.path() / c.cwd, {"/T:01:02:04", c.spec});
    std::string line = c.match;
    line.resize(12, ' ');
    EXPECT_EQ(r.output, kBanner + kHeader + line + " 05-06-1990 07:08:10 05-06-1990 01:02:04\n\n") << c.spec;
    EXPECT_EQ(stampOf(file(c.file)), utc(1990, 5, 6, 1, 2, 4)) << c.spec;
  }
}

// Host names that DOS rules cannot carry unchanged show under names of their own, and the stamp
// services reach through each exactly the file it shows; typed in any case, a name finds the
// file that shows under it.
TEST_F(ClocksetProgram, EveryHostNameIsReportedAndStampedUnderItsOwnName) {
  const struct {
    const char* host;
    const char* shown;  // as the terminal shows it (UTF-8)
    time_t old;
  } names[] = {
      {"X.TXT ", "X~1.TXT", utc(1991, 1, 1, 0, 0, 0)},
      {" LEAD.TXT", "LEAD~1.TXT", utc(1992, 1, 1, 0, 0, 0)},
      {"TWIN.TXT", "TWIN.TXT", utc(1993, 1, 1, 0, 0, 0)},
      {"twin.txt", "TWIN~1.TXT", utc(1994, 1, 1, 0, 0, 0)},
      {"\xC3\xA4\xC3\xB6\xC3\xBC.txt", "\xC3\x84\xC3\x96\xC3\x9C.TXT", utc(1995, 1, 1, 0, 0, 0)},
      {"x\xE2\x82\xAC.txt", "X_~1.TXT", utc(1996, 1, 1, 0, 0, 0)},  // the euro sign: not in code page 437
  };
  std::filesystem::remove(file("A.TXT"));
  for (const auto& n : names) setStamp(dir_.write(n.host, n.host), n.old);
  const ProcessResult r = runClockset(dir_.path(), {"/T:01:02:04", "*.TXT"});
  std::string lines;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    for (const auto& n : names) {
      if (entry.path().filename() != n.host) continue;
      std::string line = n.shown;
      const auto shownWidth = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
      line.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, 12 - shownWidth)), ' ');
      const std::string year = std::to_string(1991 + (&n - names));
      lines += line + " 01-01-" + year + " 00:00:00 01-01-" + year + " 01:02:04\n";
      EXPECT_EQ(stampOf(entry.path()), n.old + 3724) << n.host;
    }
  }
  EXPECT_EQ(r.output, kBanner + kHeader + lines + "\n");

  // The option is found in the line as the shell handed it in either case, so a host name
  // after a lower-case one is still that file.
  const struct {
    const char* option;
    const char* spec;
    const char* host;
  } typed[] = {
      {"/D:07-08-2009", "twin.txt", "twin.txt"},  // a host name is that file
      {"/D:07-08-2009", "Twin.Txt", "TWIN.TXT"},  // no host file of that name: the DOS rules
      {"/D:07-08-2009", "twin~1.txt", "twin.txt"},
      {"/D:07-08-2009", "\xC3\xA4\xC3\xB6\xC3\xBC.txt", "\xC3\xA4\xC3\xB6\xC3\xBC.txt"},
      {"/D:07-08-2009", "lead~1.*", " LEAD.TXT"},
      {"/D:07-08-2009", "x\xE2\x82\xAC.txt", "x\xE2\x82\xAC.txt"},
      {"/d:07-08-2009", "x\xE2\x82\xAC.txt", "x\xE2\x82\xAC.txt"},
      {"/t:05:06:07", "twin.txt", "twin.txt"},
  };
  for (const auto& t : typed) {
    for (const auto& n : names) setStamp(file(n.host), n.old);
    EXPECT_EQ(runClockset(dir_.path(), {t.option, t.spec}).exitStatus, 0) << t.option << " " << t.spec;
    for (const auto& n : names) {
      const bool reached = std::string(n.host) == t.host;
      EXPECT_EQ(stampOf(file(n.host)) != n.old, reached) << t.option << " " << t.spec << " -> " << n.host;
    }
  }
}

TEST_F(ClocksetProgram, NoMatchPrintsNoHeader) {
  for (const char* spec : {"*.DOC", "MISSING\\*.*"}) {
    const ProcessResult r = runClockset(dir_.path(), {"/D:11-01-1994", spec});
    EXPECT_EQ(r.output, kBanner + "No File(s) Found!\n\n") << spec;
    EXPECT_EQ(r.exitStatus, 0);
  }
  EXPECT_EQ(stampOf(file("A.TXT")), kOld);
}

TEST_F(ClocksetProgram, HelpInsteadOfWork) {
  const std::vector<std::vector<std::string>> commandLines = {{}, {"/D:11-01-1994"}, {"*.*", "/?"}};
  for (const auto& args : commandLines) {
    const ProcessResult r = runClockset(dir_.path(), args);
    EXPECT_EQ(r.output, kBanner + kHelp);
    EXPECT_EQ(r.exitStatus, 0);
  }
  EXPECT_EQ(stampOf(file("A.TXT")), kOld);
}

TEST_F(ClocksetProgram, FatalErrorFinishesTheBegunLineAndKeepsEarlierStamps) {
  // A stamp that may not be changed: an immutable file for root, another user's file (through a
  // link) for everyone else.
  std::optional<kestrel_test::ImmutableFile> immutable;
  if (geteuid() == 0) {
    setStamp(dir_.write("LOCKED.TXT", "l"), kOld);
    immutable.emplace(file("LOCKED.TXT"));
    if (!immutable->active()) GTEST_SKIP() << "running as root on a file system without the immutable attribute";
  } else {
    struct stat info {};
    if (stat("/etc/passwd", &info) != 0 || info.st_uid == geteuid()) GTEST_SKIP() << "no file of another user";
    std::filesystem::create_symlink("/etc/passwd", file("LOCKED.TXT"));
  }
  const std::string lockedOld = [&] {
    tm t{};
    const time_t when = stampOf(file("LOCKED.TXT"));
    gmtime_r(&when, &t);
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return std::string(text);
  }();

  const ProcessResult r = runClockset(dir_.path(), {"/D:11-01-1994", "*.TXT"});
  // Files come in the host's listing order; the run stops at the locked one.
  std::string expected = kBanner + kHeader;
  bool stampedA = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.path().filename() == "A.TXT") {
      expected += "A.TXT        05-06-1990 07:08:10 11-01-1994 07:08:10\n";
      stampedA = true;
    } else {
      expected += "LOCKED.TXT   " + lockedOld +
                  "\nClockset Fatal Error!  Terminating Execution...\n"
                  "Error #70: Permission denied\n\nCLOCKSET.EXE /? for help.\n";
      break;
    }
  }
  EXPECT_EQ(r.output, expected);
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(stampOf(file("A.TXT")), stampedA ? utc(1994, 11, 1, 7, 8, 10) : kOld);
}

// A link listed in the folder stands for its target: the target's stamp is shown and set, the
// link's own stays.
TEST_F(ClocksetProgram, ALinkIsFollowedToItsTarget) {
  std::filesystem::create_directory(file("OUT"));
  setStamp(dir_.write("OUT/T.DAT", "t"), kOld);
  std::filesystem::create_symlink("OUT/T.DAT", file("LINK.TXT"));
  struct stat linkBefore {};
  ASSERT_EQ(lstat(file("LINK.TXT").c_str(), &linkBefore), 0);
  const ProcessResult r = runClockset(dir_.path(), {"/T:01:02:04", "L*.TXT"});
  EXPECT_EQ(r.output, kBanner + kHeader + "LINK.TXT     05-06-1990 07:08:10 05-06-1990 01:02:04\n\n");
  EXPECT_EQ(stampOf(file("OUT/T.DAT")), utc(1990, 5, 6, 1, 2, 4));
  struct stat linkAfter {};
  ASSERT_EQ(lstat(file("LINK.TXT").c_str(), &linkAfter), 0);
  EXPECT_EQ(linkAfter.st_mtim.tv_sec, linkBefore.st_mtim.tv_sec);
}

// exFAT through FUSE takes no stamp change that names the modification time alone: the access
// time must be passed on too, as touch -d does, or the new columns show the old stamp.
TEST(ClocksetOnExfat, StampsReachAFuseExfatVolume) {
  const kestrel_test::ExfatMount volume;
  if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
  const time_t old = utc(1990, 5, 6, 7, 8, 10);
  for (const char* name : {"A.TXT", "B.TXT"}) {
    const auto path = volume.path() / name;
    { std::ofstream(path) << name; }
    setStamp(path, old);
  }
  struct stat before {};
  ASSERT_EQ(stat((volume.path() / "A.TXT").c_str(), &before), 0);
  // A file named as the shell hands it, and the matches of a pattern.
  ProcessResult r = runClockset(volume.path(), {"/D:11-01-1994", "/T:13:14:16", "A.TXT"});
  EXPECT_EQ(r.output, kBanner + kHeader + "A.TXT        05-06-1990 07:08:10 11-01-1994 13:14:16\n\n");
  EXPECT_EQ(stampOf(volume.path() / "A.TXT"), utc(1994, 11, 1, 13, 14, 16));
  struct stat after {};
  ASSERT_EQ(stat((volume.path() / "A.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec) << "the access time stays";

  r = runClockset(volume.path(), {"/T:01:02:04", "*.TXT"});
  std::string lines;
  for (const auto& entry : std::filesystem::directory_iterator(volume.path())) {
    lines += entry.path().filename() == "A.TXT" ? "A.TXT        11-01-1994 13:14:16 11-01-1994 01:02:04\n"
                                                : "B.TXT        05-06-1990 07:08:10 05-06-1990 01:02:04\n";
  }
  EXPECT_EQ(r.output, kBanner + kHeader + lines + "\n");
  EXPECT_EQ(stampOf(volume.path() / "A.TXT"), utc(1994, 11, 1, 1, 2, 4));
  EXPECT_EQ(stampOf(volume.path() / "B.TXT"), utc(1990, 5, 6, 1, 2, 4));
}

}  // namespace
