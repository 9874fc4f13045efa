// Save As's copy and Change Size's helpers over real files: what the copy holds, and that no
// failure damages the edited file or an existing target, or leaves a half-built copy behind.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "binary_file.h"
#include "child_process.h"
#include "file_ops.h"
#include "lease_holder.h"
#include "run_error.h"
#include "temp_dir.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using kestrel_test::inChild;
using kestrel_test::kEndedBy;

std::string pattern(std::size_t size, char seed = 'a') {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 23));
  return bytes;
}

class SaveCopyTest : public kestrel_test::TempDirTest {
 protected:
  // Saves SRC.BIN as `target` with the `typed` bytes of `page` (all of them unless told) at
  // `pageStart`; the error number, 0 on success.
  int saveAs(const std::string& target, const std::string& page = "", int64_t pageStart = 1,
             const TypedBytes& typed = TypedBytes{}.set()) {
    platform::BinaryFile source = platform::BinaryFile::openForReading("SRC.BIN");
    std::vector<uint8_t> bytes(page.begin(), page.end());
    try {
      saveCopyAs(source, target, bytes, typed, pageStart, source.length(), [this](std::string_view t) {
        status_.emplace_back(t);
        if (onStatus_) onStatus_();
      });
    } catch (const platform::RunError& e) {
      return e.number();
    }
    return 0;
  }
  std::vector<std::string> names(const std::string& sub = "") const {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / sub)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  std::vector<std::string> status_;
  std::function<void()> onStatus_;  // runs when the copying begins
};

TEST_F(SaveCopyTest, CopiesTheFileWithThePageOverIt) {
  // Three full pieces and a short one, with a run of zero bytes that spans whole pieces.
  std::string original = pattern(100000);
  original.replace(10000, 70000, std::string(70000, '\0'));
  makeFile("SRC.BIN", original);
  ASSERT_EQ(saveAs("NEW.BIN", std::string(240, 'X'), 64001), 0);
  std::string expected = original;
  expected.replace(64000, 240, std::string(240, 'X'));
  EXPECT_EQ(readFile(host("NEW.BIN")), expected);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  EXPECT_EQ(status_, std::vector<std::string>{"Building New File..."});
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.BIN", "SRC.BIN"}));
}

// The page was read before another program wrote into SRC.BIN: only the bytes typed over go over
// the copy, which otherwise holds the file as it is now; a page with none typed changes nothing.
TEST_F(SaveCopyTest, OnlyTheTypedBytesOfAStalePageGoOverTheCopy) {
  const std::string stale(240, '\0');
  const std::string now = pattern(5000, 'A');
  makeFile("SRC.BIN", now);
  TypedBytes typed;
  typed.set(0).set(1).set(7).set(239);
  const std::string page = "XY" + std::string(5, '\0') + "Z" + std::string(231, '\0') + "W";
  ASSERT_EQ(saveAs("TYPED.BIN", page, 2001, typed), 0);
  std::string expected = now;
  expected[2000] = 'X', expected[2001] = 'Y', expected[2007] = 'Z', expected[2239] = 'W';
  EXPECT_TRUE(readFile(host("TYPED.BIN")) == expected) << "only the four typed bytes differ from the file";

  ASSERT_EQ(saveAs("UNTYPED.BIN", stale, 1, TypedBytes{}), 0);
  EXPECT_TRUE(readFile(host("UNTYPED.BIN")) == now) << "an untyped page writes nothing over the copy";
  EXPECT_EQ(typedRuns(typed, 240).size(), 3u);
  EXPECT_TRUE(typedRuns(typed, 1).size() == 1 && typedRuns(typed, 1)[0].length == 1) << "runs stop at the limit";
}

TEST_F(SaveCopyTest, ThePageNeverMakesTheCopyLonger) {
  makeFile("SRC.BIN", "0123456789");
  ASSERT_EQ(saveAs("NEW.BIN", std::string(240, 'X'), 6), 0);
  EXPECT_EQ(readFile(host("NEW.BIN")), "01234XXXXX");
}

TEST_F(SaveCopyTest, AnEmptyFileGivesAnEmptyCopy) {
  makeFile("SRC.BIN", "");
  ASSERT_EQ(saveAs("NEW.BIN", std::string(240, 'X'), 1), 0);
  EXPECT_TRUE(std::filesystem::exists(host("NEW.BIN")));
  EXPECT_EQ(readFile(host("NEW.BIN")), "");
}

TEST_F(SaveCopyTest, AnExistingLongerTargetGetsExactlyTheFilesLength) {
  makeFile("SRC.BIN", "short");
  makeFile("OLD.BIN", pattern(50000));
  std::filesystem::permissions(host("OLD.BIN"), std::filesystem::perms(0640));
  ASSERT_EQ(saveAs("old.bin"), 0);
  EXPECT_EQ(readFile(host("OLD.BIN")), "short");
  EXPECT_EQ(std::filesystem::status(host("OLD.BIN")).permissions(), std::filesystem::perms(0640));
}

// A target under another process's lease (a file server's oplock) gets the copy once the holder
// lets go, instead of the copy failing with 57.
TEST_F(SaveCopyTest, ATargetUnderALeaseGetsTheCopy) {
  makeFile("SRC.BIN", "new");
  makeFile("OLD.BIN", pattern(5000));
  kestrel_test::LeaseHolder holder(host("OLD.BIN"), F_RDLCK);
  if (!holder.held()) GTEST_SKIP() << "the host grants no lease on this file here";
  EXPECT_EQ(saveAs("OLD.BIN"), 0);
  EXPECT_EQ(readFile(host("OLD.BIN")), "new");
  EXPECT_TRUE(holder.broken()) << "the target's open did not meet the lease";
}

TEST_F(SaveCopyTest, TheFileItselfUnderAnotherSpellingIsRefused) {
  makeFile("SRC.BIN", "original");
  std::filesystem::create_directory(host("SUB"));
  EXPECT_EQ(saveAs(".\\SUB\\..\\src.bin", "CHANGED!"), platform::kFileAlreadyOpen);
  EXPECT_EQ(readFile(host("SRC.BIN")), "original");
}

TEST_F(SaveCopyTest, TargetsThatCannotBeOpenedStopBeforeAnythingIsWritten) {
  makeFile("SRC.BIN", "data");
  std::filesystem::create_directory(host("ADIR"));
  std::filesystem::create_symlink("NOSUCH/NEW.BIN", host("LINK.BIN"));  // into a folder that is not there
  EXPECT_EQ(saveAs("NOSUCH\\NEW.BIN"), platform::kPathNotFound);
  EXPECT_EQ(saveAs("LINK.BIN"), platform::kPathNotFound);
  EXPECT_EQ(saveAs("ADIR"), platform::kPathFileAccessError);
  EXPECT_TRUE(status_.empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"ADIR", "LINK.BIN", "SRC.BIN"}));
  EXPECT_TRUE(std::filesystem::is_empty(host("ADIR")));
}

TEST_F(SaveCopyTest, AReadOnlyTargetIsReportedAndKept) {
  makeFile("SRC.BIN", "data");
  makeFile("RO.BIN", "keep me");
  std::filesystem::permissions(host("RO.BIN"), std::filesystem::perms(0444));
  std::filesystem::permissions(dir_, std::filesystem::perms(0777));
  std::filesystem::permissions(host("SRC.BIN"), std::filesystem::perms(0666));
  // Root may write any file, so the save runs as a user without those rights.
  const int result = inChild([&] {
    if (::geteuid() == 0 && ::setuid(65534) != 0) return 100;
    return saveAs("RO.BIN");
  });
  EXPECT_EQ(result, platform::kPermissionDenied);
  EXPECT_EQ(readFile(host("RO.BIN")), "keep me");
  EXPECT_EQ(names(), (std::vector<std::string>{"RO.BIN", "SRC.BIN"}));
}

// ---- Where the copy goes.

enum class Target {
  Plain,
  Symlink,
  DanglingSymlink,
  HardLink,
  OtherOwner,
  ReadOnlyDirectory,
  OpenInAnotherHexcraft,
  OpenedDuringTheCopy
};

struct TargetCase {
  const char* name;
  Target kind;
};

class SaveAsTarget : public SaveCopyTest, public ::testing::WithParamInterface<TargetCase> {
 protected:
  static struct stat statOf(const std::string& path, bool follow = true) {
    struct stat st {};
    EXPECT_EQ(follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
};

// Every kind of target gets the copy under its name; what the name stands for stays what it was:
// a link stays a link, a file with more names keeps them all, owner and mode stay, and an editor
// that has the file open sees the new bytes.
TEST_P(SaveAsTarget, GetsTheCopyAndKeepsWhatTheNameStandsFor) {
  const Target kind = GetParam().kind;
  const std::string original = pattern(100000);
  makeFile("SRC.BIN", original);
  std::string expected = original;
  expected.replace(5000, 4, "PAGE");
  const std::string old = pattern(150000, 'A');
  // `typed` is the name saved as; `file` the host file that must hold the copy.
  std::string typed = "T.BIN", file = host("T.BIN"), sub;
  switch (kind) {
    case Target::Plain:
    case Target::OpenInAnotherHexcraft:
    case Target::OpenedDuringTheCopy: makeFile("T.BIN", old); break;
    case Target::Symlink:
      file = makeFile("REAL/REAL.BIN", old);
      fs::create_symlink("REAL/REAL.BIN", host("T.BIN"));
      break;
    case Target::DanglingSymlink:
      fs::create_directory(host("REAL"));
      file = host("REAL/NEW.BIN");
      fs::create_symlink("REAL/NEW.BIN", host("T.BIN"));
      break;
    case Target::HardLink:
      makeFile("T.BIN", old);
      fs::create_hard_link(host("T.BIN"), host("OTHER.BIN"));
      break;
    case Target::OtherOwner:
      if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
      makeFile("T.BIN", old);
      ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
      break;
    case Target::ReadOnlyDirectory:
      sub = "RO";
      typed = "RO\\T.BIN";
      file = makeFile("RO/T.BIN", old);
      // Root may make files in any directory, so the save runs as a user who may not.
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
      }
      break;
  }
  if (kind != Target::DanglingSymlink) ::chmod(file.c_str(), 0604);
  struct stat before {};
  if (kind != Target::DanglingSymlink) before = statOf(file);

  int result = 0;
  if (kind == Target::ReadOnlyDirectory) {
    ::chmod(dir_.c_str(), 0755);
    ::chmod(host("SRC.BIN").c_str(), 0644);
    ASSERT_EQ(::chmod(host("RO").c_str(), 0555), 0);
    constexpr int kUnreachable = 77;
    result = inChild([&] {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
      if (::access(host("SRC.BIN").c_str(), R_OK) != 0) return kUnreachable;
      return saveAs(typed, "PAGE", 5001);
    });
    ::chmod(host("RO").c_str(), 0755);
    if (result == kUnreachable) GTEST_SKIP() << "the test folder lies where another user cannot reach it";
  } else if (kind == Target::OpenInAnotherHexcraft || kind == Target::OpenedDuringTheCopy) {
    // Another Hexcraft edits T.BIN, from before the Save As or from when its copying begins; once
    // the copy is made, its handle must show the new bytes.
    const bool during = kind == Target::OpenedDuringTheCopy;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t editor = ::fork();
    if (editor == 0) {
      char byte = 1;
      if (during && ::read(go[0], &byte, 1) != 1) ::_exit(100);
      platform::BinaryFile edited = openForEditing("T.BIN");
      if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(100);
      std::vector<uint8_t> seen(expected.size() + 10);
      const std::size_t got = edited.readAt(1, seen);
      const std::string content(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(got));
      ::_exit(edited.isNamedBy(edited.hostPath()) && content == expected ? 0 : 1);
    }
    char byte = 0;
    const auto letOpen = [&] {
      ASSERT_EQ(::write(go[1], &byte, 1), 1);
      ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    };
    if (during) {
      onStatus_ = letOpen;
    } else {
      ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    }
    result = saveAs(typed, "PAGE", 5001);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);
    int status = 0;
    ::waitpid(editor, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other editor's file is not the one named";
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
  } else {
    result = saveAs(typed, "PAGE", 5001);
  }
  ASSERT_EQ(result, 0);

  EXPECT_EQ(readFile(file), expected);
  const struct stat after = statOf(file);
  EXPECT_TRUE(S_ISREG(after.st_mode));
  if (kind != Target::DanglingSymlink) {
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
  // Written in place: the same file, under all its names.
  if (kind != Target::Plain && kind != Target::OtherOwner && kind != Target::DanglingSymlink) {
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  switch (kind) {
    case Target::Symlink:
    case Target::DanglingSymlink:
      EXPECT_TRUE(S_ISLNK(statOf(host("T.BIN"), false).st_mode)) << "the link stays a link";
      EXPECT_EQ(fs::read_symlink(host("T.BIN")), fs::path(kind == Target::Symlink ? "REAL/REAL.BIN" : "REAL/NEW.BIN"));
      EXPECT_EQ(names("REAL"), std::vector<std::string>{fs::path(file).filename().string()});
      break;
    case Target::HardLink:
      EXPECT_EQ(readFile(host("OTHER.BIN")), expected);
      EXPECT_EQ(after.st_nlink, 2u);
      break;
    case Target::OtherOwner:
      EXPECT_EQ(after.st_uid, 4321u);
      EXPECT_EQ(after.st_gid, 4322u);
      break;
    case Target::ReadOnlyDirectory: EXPECT_EQ(names("RO"), std::vector<std::string>{"T.BIN"}); break;
    default: break;
  }
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  for (const std::string& name : names()) EXPECT_EQ(name.find(".TMP"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveAsTarget,
                         ::testing::Values(TargetCase{"Plain", Target::Plain}, TargetCase{"Symlink", Target::Symlink},
                                           TargetCase{"DanglingSymlink", Target::DanglingSymlink},
                                           TargetCase{"HardLink", Target::HardLink},
                                           TargetCase{"OtherOwner", Target::OtherOwner},
                                           TargetCase{"ReadOnlyDirectory", Target::ReadOnlyDirectory},
                                           TargetCase{"OpenInAnotherHexcraft", Target::OpenInAnotherHexcraft},
                                           TargetCase{"OpenedDuringTheCopy", Target::OpenedDuringTheCopy}),
                         [](const auto& param) { return std::string(param.param.name); });

// A file whose last piece of 32,000 bytes is all zero, copied with its page elsewhere, into a
// new file, over a longer file that is replaced, and into a file with two names (in place).
class ZeroTail : public SaveCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ZeroTail, TheCopyEqualsTheSourceByteForByte) {
  const std::string kind = GetParam();
  std::string original = pattern(96000);
  original.replace(64000, 32000, std::string(32000, '\0'));
  makeFile("SRC.BIN", original);
  if (kind != "New") makeFile("T.BIN", pattern(120000, 'A'));
  if (kind == "InPlace") fs::create_hard_link(host("T.BIN"), host("OTHER.BIN"));
  ASSERT_EQ(saveAs("T.BIN", original.substr(100, 240), 101), 0);
  EXPECT_EQ(fs::file_size(host("T.BIN")), original.size());
  EXPECT_TRUE(readFile(host("T.BIN")) == original) << "the copy differs from the source";
}
INSTANTIATE_TEST_SUITE_P(Targets, ZeroTail, ::testing::Values("New", "Replaced", "InPlace"),
                         [](const auto& param) { return std::string(param.param); });

// A sparse file of 4 GiB and a little more, with data before and across the 2 GiB and 4 GiB marks
// and a typed page past 2 GiB, copied into a new file, over a file that is replaced and into a
// file with two names (in place): every byte lands at its own offset, none at one cut to 32 bits.
class PastFourGibibytes : public SaveCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PastFourGibibytes, EveryByteLandsWhereItBelongs) {
  const std::string kind = GetParam();
  constexpr int64_t kTwoGiB = int64_t{1} << 31;
  constexpr int64_t kLength = 2 * kTwoGiB + 70000;
  constexpr int64_t kPageStart = kTwoGiB + 1001;  // the page's first byte, counted from 1
  const std::vector<std::pair<int64_t, std::string>> data = {{0, pattern(5000, 'a')},
                                                             {kTwoGiB - 3000, pattern(6000, 'b')},
                                                             {2 * kTwoGiB - 3000, pattern(6000, 'c')},
                                                             {kLength - 4000, pattern(4000, 'd')}};
  {
    const int fd = ::open("SRC.BIN", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    bool written = ::ftruncate(fd, kLength) == 0;
    for (const auto& [at, bytes] : data)
      written &= ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    ASSERT_TRUE(written);
  }
  if (kind != "New") makeFile("T.BIN", pattern(120000, 'A'));
  if (kind == "InPlace") fs::create_hard_link(host("T.BIN"), host("OTHER.BIN"));
  const std::string page = pattern(240, 'P');
  ASSERT_EQ(saveAs("T.BIN", page, kPageStart), 0);

  ASSERT_EQ(static_cast<int64_t>(fs::file_size(host("T.BIN"))), kLength);
  std::vector<std::pair<int64_t, std::string>> expected = data;
  expected.emplace_back(kPageStart - 1, page);
  const int fd = ::open(host("T.BIN").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr int64_t kChunk = 1 << 20;
  std::string got(kChunk, '\0'), want;
  int64_t wrong = -1;
  for (int64_t at = 0; at < kLength && wrong < 0; at += kChunk) {
    const auto size = static_cast<std::size_t>(std::min(kChunk, kLength - at));
    want.assign(size, '\0');
    for (const auto& [from, bytes] : expected) {
      const int64_t first = std::max(from, at);
      const int64_t end = std::min(from + static_cast<int64_t>(bytes.size()), at + static_cast<int64_t>(size));
      if (first < end)
        want.replace(static_cast<std::size_t>(first - at), static_cast<std::size_t>(end - first),
                     bytes.substr(static_cast<std::size_t>(first - from), static_cast<std::size_t>(end - first)));
    }
    if (::pread(fd, got.data(), size, at) != static_cast<ssize_t>(size) || got.compare(0, size, want) != 0) wrong = at;
  }
  ::close(fd);
  EXPECT_EQ(wrong, -1) << "the copy differs from the source in the MiB at this offset";
}
INSTANTIATE_TEST_SUITE_P(Targets, PastFourGibibytes, ::testing::Values("New", "Replaced", "InPlace"),
                         [](const auto& param) { return std::string(param.param); });

// The edited file's name is given to a pipe by another program while the editor holds the file
// open: a copy in place still comes from the open file, whole, and nothing waits on the pipe for
// a writer that never comes.
TEST_F(SaveCopyTest, AnEditedFileWhoseNameNowLeadsToAPipeIsCopiedWithoutWaiting) {
  const std::string original = pattern(50000);
  makeFile("SRC.BIN", original);
  makeFile("T.BIN", "old");
  fs::create_hard_link(host("T.BIN"), host("OTHER.BIN"));
  onStatus_ = [this] {
    fs::rename(host("SRC.BIN"), host("MOVED.BIN"));
    ASSERT_EQ(::mkfifo(host("SRC.BIN").c_str(), 0600), 0);
  };
  auto saved = std::async(std::launch::async, [this] { return saveAs("T.BIN", "", 1, TypedBytes{}); });
  if (saved.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Give the waiting open its writer, so that the test ends.
    const int writer = ::open(host("SRC.BIN").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "Save As waited on a pipe without a writer";
  }
  EXPECT_EQ(saved.get(), 0);
  EXPECT_TRUE(readFile(host("T.BIN")) == original) << "the copy differs from the edited file";
}

// SIGINT, SIGTERM, SIGHUP, SIGQUIT or another signal that ends the program while the copy is
// built: the program still ends by it, and no scratch file stays behind; a copy written into an
// existing file in place is finished first.
struct SignalCase {
  int signal;
  bool inPlace;
};
class SignalDuringCopy : public SaveCopyTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringCopy, EndsTheProgramWithNoScratchFileLeft) {
  const SignalCase c = GetParam();
  const std::string original = pattern(200000);
  makeFile("SRC.BIN", original);
  if (c.inPlace) {
    makeFile("T.BIN", "old");
    fs::create_hard_link(host("T.BIN"), host("OTHER.BIN"));
  }
  const int result = inChild([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    platform::BinaryFile source = platform::BinaryFile::openForReading("SRC.BIN");
    // The signal comes once the copy has begun.
    saveCopyAs(source, "T.BIN", {}, {}, 1, source.length(), [&](std::string_view) { ::kill(::getpid(), c.signal); });
    return 0;
  });
  EXPECT_EQ(result, kEndedBy + c.signal);
  if (c.inPlace) {
    EXPECT_EQ(names(), (std::vector<std::string>{"OTHER.BIN", "SRC.BIN", "T.BIN"}));
    EXPECT_TRUE(readFile(host("T.BIN")) == original) << "the file written in place is whole";
  } else {
    EXPECT_EQ(names(), std::vector<std::string>{"SRC.BIN"});
  }
}
INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringCopy,
                         ::testing::Values(SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGQUIT, false},
                                           SignalCase{SIGUSR1, false}, SignalCase{SIGALRM, false},
                                           SignalCase{SIGTERM, true}),
                         [](const auto& param) {
                           const std::string name = sigabbrev_np(param.param.signal);
                           return name + (param.param.inPlace ? "InPlace" : "");
                         });

// A copy the file-size limit cannot take (the child may write no file past 100,000 bytes) is
// refused before the target is touched: a new one is not made, an existing one (replaced or
// written in place) keeps its bytes, a file made through a link that pointed to none goes again.
class DiskFullTest : public SaveCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DiskFullTest, AFailedCopyLeavesNoTargetAndNoOldTargetDamaged) {
  const std::string kind = GetParam();
  const std::string original = pattern(300000);
  makeFile("SRC.BIN", original);
  std::vector<std::string> before{"SRC.BIN"};
  if (kind == "Existing" || kind == "InPlace") makeFile("DEST.BIN", "the old target"), before.push_back("DEST.BIN");
  if (kind == "InPlace") fs::create_hard_link(host("DEST.BIN"), host("OTHER.BIN")), before.push_back("OTHER.BIN");
  if (kind == "DanglingLink") fs::create_symlink("NONE.BIN", host("DEST.BIN")), before.push_back("DEST.BIN");
  std::sort(before.begin(), before.end());
  const int result = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    return saveAs("DEST.BIN", "page", 1);
  });
  EXPECT_EQ(result, platform::kDiskFull);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  EXPECT_EQ(names(), before);
  if (kind == "Existing" || kind == "InPlace") {
    EXPECT_EQ(readFile(host("DEST.BIN")), "the old target");
  }
  if (kind == "DanglingLink") {
    EXPECT_TRUE(fs::is_symlink(host("DEST.BIN")));
  }
}
INSTANTIATE_TEST_SUITE_P(Target, DiskFullTest, ::testing::Values("New", "Existing", "InPlace", "DanglingLink"),
                         [](const auto& param) { return std::string(param.param); });

// A copy the disk has no room for is refused before the target is touched, whether the target
// is new, replaced or written in place. The disk is a 1 MiB tmpfs mounted in a mount namespace
// of the child's own, so it goes with the child.
class NoRoomTest : public SaveCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoRoomTest, ACopyTheDiskCannotHoldIsRefused) {
  constexpr int kNoMount = 77;
  const std::string kind = GetParam();
  const std::string original = pattern(2'000'000);
  makeFile("SRC.BIN", original);
  fs::create_directory(host("DISK"));
  const int result = inChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", host("DISK").c_str(), "tmpfs", 0, "size=1m") != 0)
      return kNoMount;
    if (kind != "New") makeFile("DISK/T.BIN", "the old target");
    if (kind == "InPlace") fs::create_hard_link(host("DISK/T.BIN"), host("DISK/OTHER.BIN"));
    EXPECT_EQ(saveAs("DISK\\T.BIN", "page", 1), platform::kDiskFull);
    if (kind == "New") {
      EXPECT_TRUE(names("DISK").empty());
    } else {
      EXPECT_EQ(readFile(host("DISK/T.BIN")), "the old target");
      EXPECT_EQ(names("DISK").size(), kind == "InPlace" ? 2u : 1u);
    }
    return kestrel_test::childResult();
  });
  if (result == kNoMount) GTEST_SKIP() << "no small disk can be mounted here (needs root and mount rights)";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
}
INSTANTIATE_TEST_SUITE_P(Targets, NoRoomTest, ::testing::Values("New", "Replaced", "InPlace"),
                         [](const auto& param) { return std::string(param.param); });

struct SizeAnswer {
  const char* typed;
  int64_t size;
};
class SizeAnswerTest : public ::testing::TestWithParam<SizeAnswer> {};
TEST_P(SizeAnswerTest, ReadsTheTypedNumberRounded) { EXPECT_EQ(readSizeAnswer(GetParam().typed), GetParam().size); }
INSTANTIATE_TEST_SUITE_P(Answers, SizeAnswerTest,
                         ::testing::Values(SizeAnswer{"150", 150}, SizeAnswer{"  1e3", 1000}, SizeAnswer{"2.5", 2},
                                           SizeAnswer{"3.5", 4}, SizeAnswer{"-5", -5}, SizeAnswer{"abc", 0},
                                           SizeAnswer{"", 0}, SizeAnswer{"&H10", 16}, SizeAnswer{"12 bytes", 12},
                                           SizeAnswer{"3000000000", 3000000000},
                                           SizeAnswer{"9000000000000000000", 9000000000000000000}));

TEST(SizeAnswerLimits, ANumberNoFileCanHoldIsAnOverflow) {
  for (const char* typed : {"1e30", "-1e30", "9223372036854775808"}) {
    try {
      readSizeAnswer(typed);
      ADD_FAILURE() << typed;
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kOverflow) << typed;
    }
  }
}

struct CutCase {
  int64_t pageStart;
  int row, col;
  int64_t newSize;
  PageAfterCut expected;
};
class PageAfterCutTest : public ::testing::TestWithParam<CutCase> {};
TEST_P(PageAfterCutTest, MovesThePageAndCursorInsideTheFile) {
  const CutCase& c = GetParam();
  const PageAfterCut got = pageAfterCut(c.pageStart, c.row, c.col, c.newSize);
  EXPECT_EQ(got.pageStart, c.expected.pageStart);
  EXPECT_EQ(got.cursorRow, c.expected.cursorRow);
  EXPECT_EQ(got.cursorCol, c.expected.cursorCol);
}
INSTANTIATE_TEST_SUITE_P(
    Cuts, PageAfterCutTest,
    ::testing::Values(CutCase{961, 14, 15, 500, {260, 14, 15}},  // 260 + 239 = 499: the cursor stays
                      CutCase{961, 14, 15, 240, {1, 14, 15}},    // 240 - 240 is below 1
                      CutCase{500, 10, 3, 100, {1, 0, 0}},       // byte 164 is past 100
                      CutCase{1, 0, 5, 5, {1, 0, 0}},            // byte 6 is past 5
                      CutCase{1, 0, 4, 5, {1, 0, 4}},            // byte 5 is the last
                      CutCase{100, 2, 0, 5000, {100, 2, 0}},     // the page lies inside
                      CutCase{3000000001, 1, 1, 2900000000, {2899999760, 1, 1}}));

}  // namespace
}  // namespace hexcraft
