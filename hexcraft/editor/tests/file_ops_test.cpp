// Save As's copy and Change Size's helpers over real files: what the copy holds, and that no
// failure damages the edited file or an existing target, or leaves a half-built copy behind.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "binary_file.h"
#include "child_process.h"
#include "file_ops.h"
#include "lease_holder.h"
#include "refused_calls.h"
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
  // Another program cut the file to 10 bytes after the editor read a page at 20 of its 1,000:
  // the copy, new or over an existing file, is the file as it is now.
  makeFile("OLD.BIN", std::string(2000, 'o'));
  for (const char* target : {"CUT.BIN", "OLD.BIN"}) {
    platform::BinaryFile source = platform::BinaryFile::openForReading("SRC.BIN");
    const std::vector<uint8_t> page(240, 'X');
    saveCopyAs(source, target, page, TypedBytes{}.set(), 20, 1000, [](std::string_view) {});
    EXPECT_EQ(readFile(host(target)), "0123456789") << target;
  }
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
  EXPECT_EQ(saveAs("LINK.BIN"), platform::kPathFileAccessError) << "a link to no file: nothing is made through it";
  EXPECT_EQ(saveAs("ADIR"), platform::kPathFileAccessError);
  EXPECT_TRUE(status_.empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"ADIR", "LINK.BIN", "SRC.BIN"}));
  EXPECT_TRUE(std::filesystem::is_empty(host("ADIR")));
}

// A copy under a new name gives the group and others no more than the file it copies did (a
// private file's copy stays private), and its owner may read and write it (a read-only file's
// copy can be edited); the umask and the folder's rules apply as to any new file.
TEST_F(SaveCopyTest, ANewNameGetsNoMoreRightsThanTheFileItCopies) {
  struct Case {
    fs::perms source, copy;
  };
  const Case cases[] = {{fs::perms(0600), fs::perms(0600)},
                        {fs::perms(0640), fs::perms(0640)},
                        {fs::perms(0444), fs::perms(0644)},
                        {fs::perms(0666), fs::perms(0644)},
                        {fs::perms(0755), fs::perms(0644)}};
  makeFile("SRC.BIN", "secret");
  const mode_t mask = ::umask(022);
  int i = 0;
  for (const Case& c : cases) {
    fs::permissions(host("SRC.BIN"), c.source);
    const std::string name = "NEW" + std::to_string(i++) + ".BIN";
    EXPECT_EQ(saveAs(name), 0);
    EXPECT_EQ(fs::status(host(name)).permissions(), c.copy)
        << "a copy of a file of mode " << std::oct << static_cast<unsigned>(c.source);
  }
  ::umask(mask);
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

// The inode flags of `path` (chattr), or -1.
int inodeFlags(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = -1;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}

// Sets the inode flags `add` of `path` and clears `remove`; false when the file system or the
// process may not.
bool changeInodeFlags(const std::string& path, int add, int remove = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = 0;
  bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = (flags | add) & ~remove;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return done;
}

// Gives the folder `dir` a default access list that lets the user `uid` read and write the files
// made in it (setfacl -d -m u:UID:rw); false where the file system keeps no access lists.
bool setDefaultAccessList(const std::string& dir, uint32_t uid) {
  std::vector<uint8_t> list{2, 0, 0, 0};
  const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
    for (int i = 0; i < 2; ++i) list.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 2; ++i) list.push_back(static_cast<uint8_t>(perm >> (8 * i)));
    for (int i = 0; i < 4; ++i) list.push_back(static_cast<uint8_t>(id >> (8 * i)));
  };
  entry(0x01, 7, UINT32_MAX);  // owner
  entry(0x02, 6, uid);
  entry(0x04, 5, UINT32_MAX);  // group
  entry(0x10, 7, UINT32_MAX);  // mask
  entry(0x20, 5, UINT32_MAX);  // others
  return ::setxattr(dir.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) == 0;
}

bool hasAccessList(const std::string& path) {
  return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// May the user `uid` (with its group of the same number and no others) open `path` so?
bool openableBy(uid_t uid, const std::string& path, int flags) {
  return inChild([&] {
           if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) return 2;
           const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
           return fd >= 0 ? 0 : 1;
         }) == 0;
}

enum class Target {
  Plain,
  Symlink,
  HardLink,
  OtherOwner,
  ReadOnlyDirectory,
  OpenInAnotherHexcraft,
  OpenedDuringTheCopy,
  ExtendedAttribute,
  InodeFlag,
  FolderDefaultAccessList,
  AppendOnlyFolder,
  NewNameInAppendOnlyFolder,
  OtherUsersNamesInTheFolder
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
  void TearDown() override {
    // An append-only folder cannot be emptied.
    if (!appendOnly_.empty()) changeInodeFlags(appendOnly_, 0, FS_APPEND_FL);
    SaveCopyTest::TearDown();
  }
  std::string appendOnly_;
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
  bool fresh = false;  // the name leads to no file before
  switch (kind) {
    case Target::Plain:
    case Target::OpenInAnotherHexcraft:
    case Target::OpenedDuringTheCopy: makeFile("T.BIN", old); break;
    case Target::ExtendedAttribute:
      makeFile("T.BIN", old);
      if (::setxattr(file.c_str(), "user.note", "kept", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
      break;
    case Target::InodeFlag:
      makeFile("T.BIN", old);
      if (!changeInodeFlags(file, FS_NODUMP_FL)) GTEST_SKIP() << "the test folder's file system keeps no inode flags";
      break;
    case Target::FolderDefaultAccessList:
      sub = "ACL";
      typed = "ACL\\T.BIN";
      file = makeFile("ACL/T.BIN", old);
      if (!setDefaultAccessList(host("ACL"), 65534)) GTEST_SKIP() << "no access lists here";
      break;
    case Target::AppendOnlyFolder:
    case Target::NewNameInAppendOnlyFolder:
      sub = "AP";
      typed = "AP\\T.BIN";
      fs::create_directory(host("AP"));
      if (kind == Target::AppendOnlyFolder) makeFile("AP/T.BIN", old);
      file = host("AP/T.BIN");
      fresh = kind == Target::NewNameInAppendOnlyFolder;
      if (!changeInodeFlags(host("AP"), FS_APPEND_FL))
        GTEST_SKIP() << "only root may make a folder append-only, where its file system allows";
      appendOnly_ = host("AP");
      break;
    case Target::OtherUsersNamesInTheFolder: {
      // A folder anyone may write, where another user has put names of the kind a scratch copy
      // takes (".HXC", 16 hex digits, ".TMP") as links that lead to no file outside it, and a
      // file of their own: the copy goes to T.BIN alone, and nothing is made or changed through
      // their names.
      sub = "SHARED";
      typed = "SHARED\\T.BIN";
      fs::create_directory(host("SHARED"));
      ::chmod(host("SHARED").c_str(), 01777);
      file = host("SHARED/T.BIN");
      fresh = true;
      makeFile("SHARED/THEIRS.BIN", "theirs");
      for (const char* digits : {"0000000000000000", "ffffffffffffffff", "0123456789abcdef"}) {
        const std::string name = host(std::string("SHARED/.HXC") + digits + ".TMP");
        fs::create_symlink(host("MADE.BIN"), name);
        if (::geteuid() == 0) {
          ASSERT_EQ(::lchown(name.c_str(), 65534, 65534), 0) << name;
        }
      }
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(host("SHARED/THEIRS.BIN").c_str(), 65534, 65534), 0);
      }
      break;
    }
    case Target::Symlink:
      file = makeFile("REAL/REAL.BIN", old);
      fs::create_symlink("REAL/REAL.BIN", host("T.BIN"));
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
  if (!fresh) ::chmod(file.c_str(), 0604);
  struct stat before {};
  if (!fresh) before = statOf(file);
  const std::vector<std::string> namesBefore = names(), subNamesBefore = sub.empty() ? names() : names(sub);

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
      platform::BinaryFile edited = platform::openForEditing("T.BIN");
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
  if (!fresh) {
    EXPECT_EQ(after.st_mode & 07777, 0604u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
  // Written in place: the same file, under all its names.
  if (!fresh) {
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  switch (kind) {
    case Target::Symlink:
      EXPECT_TRUE(S_ISLNK(statOf(host("T.BIN"), false).st_mode)) << "the link stays a link";
      EXPECT_EQ(fs::read_symlink(host("T.BIN")), fs::path("REAL/REAL.BIN"));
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
    case Target::ExtendedAttribute: {
      char note[16] = {};
      EXPECT_EQ(::getxattr(file.c_str(), "user.note", note, sizeof note), 4);
      EXPECT_STREQ(note, "kept");
      break;
    }
    case Target::InodeFlag: EXPECT_EQ(inodeFlags(file) & FS_NODUMP_FL, FS_NODUMP_FL); break;
    case Target::OtherUsersNamesInTheFolder:
      EXPECT_EQ(readFile(host("SHARED/THEIRS.BIN")), "theirs");
      EXPECT_EQ(fs::read_symlink(host("SHARED/.HXC0000000000000000.TMP")), fs::path(host("MADE.BIN")));
      break;
    case Target::FolderDefaultAccessList:
      // The folder's default list is for files made there, not for one that is written.
      EXPECT_FALSE(hasAccessList(file));
      EXPECT_FALSE(openableBy(65534, file, O_RDWR)) << "the folder's default list gave another user access";
      break;
    default: break;
  }
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  // No name left behind, and none taken: only a new target's own name is new.
  std::vector<std::string> expectedNames = sub.empty() ? namesBefore : subNamesBefore;
  if (fresh) expectedNames.push_back(fs::path(file).filename().string());
  std::sort(expectedNames.begin(), expectedNames.end());
  EXPECT_EQ(sub.empty() ? names() : names(sub), expectedNames);
  if (!sub.empty()) {
    EXPECT_EQ(names(), namesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveAsTarget,
    ::testing::Values(TargetCase{"Plain", Target::Plain}, TargetCase{"Symlink", Target::Symlink},
                      TargetCase{"HardLink", Target::HardLink}, TargetCase{"OtherOwner", Target::OtherOwner},
                      TargetCase{"ReadOnlyDirectory", Target::ReadOnlyDirectory},
                      TargetCase{"OpenInAnotherHexcraft", Target::OpenInAnotherHexcraft},
                      TargetCase{"OpenedDuringTheCopy", Target::OpenedDuringTheCopy},
                      TargetCase{"ExtendedAttribute", Target::ExtendedAttribute},
                      TargetCase{"InodeFlag", Target::InodeFlag},
                      TargetCase{"FolderDefaultAccessList", Target::FolderDefaultAccessList},
                      TargetCase{"AppendOnlyFolder", Target::AppendOnlyFolder},
                      TargetCase{"NewNameInAppendOnlyFolder", Target::NewNameInAppendOnlyFolder},
                      TargetCase{"OtherUsersNamesInTheFolder", Target::OtherUsersNamesInTheFolder}),
    [](const auto& param) { return std::string(param.param.name); });

// A file whose last piece of 32,000 bytes is all zero, copied with its page elsewhere, into a
// new file, over a longer file, and into a file with two names.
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
INSTANTIATE_TEST_SUITE_P(Targets, ZeroTail, ::testing::Values("New", "Existing", "InPlace"),
                         [](const auto& param) { return std::string(param.param); });

// A sparse file of 4 GiB and a little more, with data before and across the 2 GiB and 4 GiB marks
// and a typed page past 2 GiB, copied into a new file, over an existing file and into a file
// with two names: every byte lands at its own offset, none at one cut to 32 bits.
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
INSTANTIATE_TEST_SUITE_P(Targets, PastFourGibibytes, ::testing::Values("New", "Existing", "InPlace"),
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
// refused before the target is touched: a new one is not made, an existing one (with one name
// or two) keeps its bytes.
class DiskFullTest : public SaveCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DiskFullTest, AFailedCopyLeavesNoTargetAndNoOldTargetDamaged) {
  const std::string kind = GetParam();
  const std::string original = pattern(300000);
  makeFile("SRC.BIN", original);
  std::vector<std::string> before{"SRC.BIN"};
  if (kind == "Existing" || kind == "InPlace") makeFile("DEST.BIN", "the old target"), before.push_back("DEST.BIN");
  if (kind == "InPlace") fs::create_hard_link(host("DEST.BIN"), host("OTHER.BIN")), before.push_back("OTHER.BIN");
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
}
INSTANTIATE_TEST_SUITE_P(Target, DiskFullTest, ::testing::Values("New", "Existing", "InPlace"),
                         [](const auto& param) { return std::string(param.param); });

// A copy the disk has no room for is refused before the target is touched, whether the target
// is new, an existing file or one with two names; the blocks an existing target holds already
// count as room, so 3 MiB over a 3 MiB target on a nearly full disk is written. The disk is a
// tmpfs mounted in a mount namespace of the child's own, so it goes with the child.
struct NoRoomCase {
  const char* name;
  const char* target;       // New, Existing or InPlace (a second name)
  std::size_t sourceBytes;  // over a target of "the old target", or of as many bytes
  const char* diskSize;     // the tmpfs
  int64_t leftFree;         // the bytes left free before the copy (-1: as the disk is)
  int result;
};
void PrintTo(const NoRoomCase& c, std::ostream* out) { *out << c.name; }
class NoRoomTest : public SaveCopyTest, public ::testing::WithParamInterface<NoRoomCase> {};

TEST_P(NoRoomTest, ACopyIsRefusedOnlyWhenTheDiskCannotHoldIt) {
  constexpr int kNoMount = 77;
  const NoRoomCase& c = GetParam();
  const std::string kind = c.target;
  const std::string original = pattern(c.sourceBytes);
  makeFile("SRC.BIN", original);
  fs::create_directory(host("DISK"));
  const std::string disk = std::string("size=") + c.diskSize;
  const int result = inChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", host("DISK").c_str(), "tmpfs", 0, disk.c_str()) != 0)
      return kNoMount;
    const std::string old = c.result == 0 ? pattern(c.sourceBytes, 'A') : "the old target";
    if (kind != "New") makeFile("DISK/T.BIN", old);
    if (kind == "InPlace") fs::create_hard_link(host("DISK/T.BIN"), host("DISK/OTHER.BIN"));
    if (c.leftFree >= 0) {
      struct statvfs info {};
      ::statvfs(host("DISK").c_str(), &info);
      const auto free = static_cast<int64_t>(info.f_bfree * info.f_frsize);
      makeFile("DISK/FILL", std::string(static_cast<std::size_t>(free - c.leftFree), 'F'));
    }
    EXPECT_EQ(saveAs("DISK\\T.BIN", "page", 1), c.result);
    const std::vector<std::string> fill =
        c.leftFree >= 0 ? std::vector<std::string>{"FILL"} : std::vector<std::string>{};
    if (c.result == 0) {
      EXPECT_TRUE(readFile(host("DISK/T.BIN")) == "page" + original.substr(4)) << "the copy differs from the source";
    } else if (kind == "New") {
      EXPECT_EQ(names("DISK"), fill);
    } else {
      EXPECT_EQ(readFile(host("DISK/T.BIN")), old);
      EXPECT_EQ(names("DISK").size(), fill.size() + (kind == "InPlace" ? 2u : 1u));
    }
    return kestrel_test::childResult();
  });
  if (result == kNoMount) GTEST_SKIP() << "no small disk can be mounted here (needs root and mount rights)";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
}
INSTANTIATE_TEST_SUITE_P(
    Targets, NoRoomTest,
    ::testing::Values(NoRoomCase{"New", "New", 2'000'000, "1m", -1, platform::kDiskFull},
                      NoRoomCase{"Existing", "Existing", 2'000'000, "1m", -1, platform::kDiskFull},
                      NoRoomCase{"InPlace", "InPlace", 2'000'000, "1m", -1, platform::kDiskFull},
                      NoRoomCase{"SameSizeOnANearlyFullDisk", "Existing", 3 << 20, "8m", 1 << 20, 0},
                      NoRoomCase{"SameSizeInPlaceOnANearlyFullDisk", "InPlace", 3 << 20, "8m", 1 << 20, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// A source of 40,000,000 bytes with a byte 1 every 32,000 bytes (a few MB of data, the rest
// holes) saved over a 4 MB file with a second name on a nearly full 12 MiB disk: with too little
// room for the source's data it is refused with 61 before any byte of the target changes and
// without using up the disk; with room for its data (but far less than 40 MB) it is copied, its
// holes kept as holes. The disk is a tmpfs, which reserves blocks ahead, or an ext2 image, which
// cannot (only the free-space check stands there), mounted in a mount namespace of the child's
// own.
class NearlyFullDisk : public SaveCopyTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NearlyFullDisk, ASparseSourceIsCopiedOrRefusedWhole) {
  const std::string disk = GetParam();
  constexpr int kNoMount = 77, kNotSparse = 78;
  constexpr int64_t kLength = 40'000'000;
  {
    const int fd = ::open(host("SRC.BIN").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (int64_t at = 0; at < kLength; at += 32000) ASSERT_EQ(::pwrite(fd, "\1", 1, at), 1);
    ASSERT_EQ(::ftruncate(fd, kLength), 0);
    ::close(fd);
  }
  const std::string old = pattern(4'000'000, 'A');
  fs::create_directory(host("DISK"));
  const int result = inChild([&] {
    struct stat source {};
    if (::stat(host("SRC.BIN").c_str(), &source) != 0 || source.st_blocks * 512 > 6'000'000) return kNotSparse;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return kNoMount;
    if (disk == "tmpfs" && ::mount("tmpfs", host("DISK").c_str(), "tmpfs", 0, "size=12m") != 0) return kNoMount;
    if (disk == "ext2") {
      const std::string image = host("DISK.IMG");
      const std::string make = "truncate -s 12M '" + image + "' && mkfs.ext2 -q -F -b 4096 -m 0 '" + image +
                               "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + host("DISK") + "' 2>/dev/null";
      if (std::system(make.c_str()) != 0) return kNoMount;
      fs::remove_all(host("DISK/lost+found"));
    }
    makeFile("DISK/T.BIN", old);
    fs::create_hard_link(host("DISK/T.BIN"), host("DISK/OTHER.BIN"));
    const auto freeBytes = [&] {
      struct statvfs info {};
      ::statvfs(host("DISK").c_str(), &info);
      return static_cast<int64_t>(info.f_bfree * info.f_frsize);
    };
    // Leaves `room` bytes free.
    const auto fillTo = [&](int64_t room) {
      fs::remove(host("DISK/FILL"));
      makeFile("DISK/FILL", std::string(static_cast<std::size_t>(freeBytes() - room), 'F'));
    };
    fillTo(2'000'000);
    const int64_t before = freeBytes();
    EXPECT_EQ(saveAs("DISK\\T.BIN", "", 1, TypedBytes{}), platform::kDiskFull);
    EXPECT_TRUE(readFile(host("DISK/T.BIN")) == old) << "the target changed";
    EXPECT_EQ(fs::file_size(host("DISK/T.BIN")), old.size());
    EXPECT_EQ(freeBytes(), before) << "the refused copy used up the disk";

    fillTo(5'600'000);
    EXPECT_EQ(saveAs("DISK\\T.BIN", "", 1, TypedBytes{}), 0);
    EXPECT_TRUE(readFile(host("DISK/OTHER.BIN")) == readFile(host("SRC.BIN"))) << "the copy differs from the source";
    struct stat copy {};
    ::stat(host("DISK/T.BIN").c_str(), &copy);
    EXPECT_LE(copy.st_blocks * 512, source.st_blocks * 512 + 65536) << "holes were filled";
    EXPECT_EQ(names("DISK"), (std::vector<std::string>{"FILL", "OTHER.BIN", "T.BIN"}));
    return kestrel_test::childResult();
  });
  if (result == kNoMount)
    GTEST_SKIP() << "no small " << disk
                 << " disk can be mounted here (needs root, mount rights, loop devices, mkfs.ext2)";
  if (result == kNotSparse) GTEST_SKIP() << "the test folder's file system keeps no holes";
  EXPECT_EQ(result, 0);
}
INSTANTIATE_TEST_SUITE_P(Disks, NearlyFullDisk, ::testing::Values("tmpfs", "ext2"),
                         [](const auto& param) { return std::string(param.param); });

// The blocks an ext2 disk keeps for root count as room for root's copy: 300 KB copied where
// only 100 KB are free for other users but more is kept for root. The disk is an image with 5 %
// kept back, mounted in a mount namespace of the child's own.
TEST_F(SaveCopyTest, RootMayUseTheBlocksADiskKeepsForIt) {
  constexpr int kNoMount = 77;
  if (::geteuid() != 0) GTEST_SKIP() << "only root may use the blocks a disk keeps back";
  const std::string original = pattern(300'000);
  makeFile("SRC.BIN", original);
  fs::create_directory(host("DISK"));
  const int result = inChild([&] {
    const std::string image = host("DISK.IMG");
    const std::string make = "truncate -s 12M '" + image + "' && mkfs.ext2 -q -F -b 4096 -m 5 '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + host("DISK") + "' 2>/dev/null";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        std::system(make.c_str()) != 0)
      return kNoMount;
    fs::remove_all(host("DISK/lost+found"));
    struct statvfs info {};
    ::statvfs(host("DISK").c_str(), &info);
    const auto kept = static_cast<int64_t>((info.f_bfree - info.f_bavail) * info.f_frsize);
    const auto free = static_cast<int64_t>(info.f_bfree * info.f_frsize);
    EXPECT_GT(kept, 400'000);
    // Free for others: 100 KB; for root the kept blocks besides.
    makeFile("DISK/FILL", std::string(static_cast<std::size_t>(free - kept - 100'000), 'F'));
    EXPECT_EQ(saveAs("DISK\\T.BIN", "page", 1), 0);
    EXPECT_TRUE(readFile(host("DISK/T.BIN")) == "page" + original.substr(4));
    return kestrel_test::childResult();
  });
  if (result == kNoMount)
    GTEST_SKIP() << "no ext2 disk can be mounted here (needs mount rights, loop devices, mkfs.ext2)";
  EXPECT_EQ(result, 0);
}

// A Save As to a new name in a folder other users may read: whatever it has made in the folder
// while the copy is built, another user cannot open.
TEST_F(SaveCopyTest, NoOtherUserCanOpenTheCopyWhileItIsBuilt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  makeFile("SRC.BIN", pattern(100000));
  ::chmod(host("SRC.BIN").c_str(), 0600);
  ::chmod(dir_.c_str(), 0755);
  const std::vector<std::string> before = names();
  int looked = 0;
  onStatus_ = [&] {
    for (const std::string& name : names()) {
      if (std::find(before.begin(), before.end(), name) != before.end()) continue;
      ++looked;
      EXPECT_FALSE(openableBy(65534, host(name), O_RDONLY)) << name << " can be opened by another user";
    }
  };
  ASSERT_EQ(saveAs("NEW.BIN"), 0);
  EXPECT_EQ(status_.size(), 1u);
  EXPECT_LE(looked, 1);
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.BIN", "SRC.BIN"}));
}

// A Save As to a new name on a file system without unnamed files (O_TMPFILE fails with
// EOPNOTSUPP, or with EISDIR or EINVAL where the kernel or file system does not know the flag):
// the copy is built under a scratch name nobody else may open, and takes the name with the
// rights a new file gets there; nothing else is left.
TEST_F(SaveCopyTest, WithoutUnnamedFilesTheCopyIsBuiltUnderAScratchName) {
  constexpr int kNoFilter = 77;
  const std::string original = pattern(100000);
  makeFile("SRC.BIN", original);
  ::chmod(host("SRC.BIN").c_str(), 0644);
  for (const int error : {EOPNOTSUPP, EISDIR, EINVAL}) {
    SCOPED_TRACE(strerrorname_np(error));
    const int result = inChild([&] {
      ::umask(022);
      if (!kestrel_test::refuseUnnamedFiles(error)) return kNoFilter;
      std::vector<std::string> scratch;
      onStatus_ = [&] {
        for (const std::string& name : names()) {
          if (name == "SRC.BIN") continue;
          scratch.push_back(name);
          struct stat st {};
          EXPECT_EQ(::stat(host(name).c_str(), &st), 0);
          EXPECT_EQ(st.st_mode & 077, 0u) << name << " is open to the group or others while it is built";
        }
      };
      EXPECT_EQ(saveAs("NEW.BIN", "page", 1), 0);
      EXPECT_EQ(scratch.size(), 1u) << "no scratch file was built";
      EXPECT_EQ(names(), (std::vector<std::string>{"NEW.BIN", "SRC.BIN"}));
      EXPECT_TRUE(readFile(host("NEW.BIN")) == "page" + original.substr(4));
      EXPECT_EQ(fs::status(host("NEW.BIN")).permissions(), fs::perms(0644));
      return kestrel_test::childResult();
    });
    if (result == kNoFilter) GTEST_SKIP() << "no seccomp filter can be set here";
    EXPECT_EQ(result, 0);
    fs::remove(host("NEW.BIN"));
  }
}

// The blocks an in-place copy writes into holes of the target are taken before the first byte is
// written (so that another program cannot use them up meanwhile): when the copy begins, the
// target already holds them.
TEST_F(SaveCopyTest, TheBlocksOfAnInPlaceCopyAreReservedBeforeItIsWritten) {
  constexpr int64_t kLength = 1 << 20;
  makeFile("SRC.BIN", pattern(kLength));
  {
    const int fd = ::open(host("T.BIN").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kLength), 0);  // all of it a hole
    const bool reserves = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0 &&
                          ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
    ::close(fd);
    if (!reserves) GTEST_SKIP() << "the test folder's file system reserves no blocks";
  }
  int64_t heldAtStart = -1;
  onStatus_ = [&] {
    struct stat st {};
    ::stat(host("T.BIN").c_str(), &st);
    heldAtStart = static_cast<int64_t>(st.st_blocks) * 512;
  };
  ASSERT_EQ(saveAs("T.BIN"), 0);
  EXPECT_GE(heldAtStart, kLength) << "the copy began before its blocks were reserved";
  EXPECT_TRUE(readFile(host("T.BIN")) == readFile(host("SRC.BIN")));
}

// On file systems that lack a feature the copy is still whole: without a map of holes (SEEK_DATA
// fails) all of the source is data; without fallocate (no blocks reserved, no holes punched) the
// old data where the source has a hole is written over with zero bytes. The source holds data,
// a hole, then data; the target is as long and full of 'T'.
TEST_F(SaveCopyTest, WithoutHoleMapsOrFallocateTheCopyIsWhole) {
  constexpr int kNoFilter = 77;
  constexpr int64_t kPart = 65536;
  {
    const int fd = ::open(host("SRC.BIN").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string data = pattern(kPart);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 0), kPart);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 2 * kPart), kPart);
    ::close(fd);
  }
  const std::string source = readFile(host("SRC.BIN"));
  for (const bool holeMaps : {false, true}) {
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(std::string(holeMaps ? "without fallocate" : "without hole maps") + (inPlace ? ", in place" : ""));
      if (inPlace) makeFile("T.BIN", std::string(3 * kPart, 'T'));
      const int result = inChild([&] {
        const bool set =
            holeMaps ? kestrel_test::refuseCalls({{__NR_fallocate, EOPNOTSUPP}}) : kestrel_test::refuseHoleMaps();
        if (!set) return kNoFilter;
        EXPECT_EQ(saveAs("T.BIN"), 0);
        return kestrel_test::childResult();
      });
      if (result == kNoFilter) GTEST_SKIP() << "no seccomp filter can be set here";
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(readFile(host("T.BIN")) == source) << "the copy differs from the source";
      fs::remove(host("T.BIN"));
    }
  }
}

// A symbolic link that leads to no file: another program makes that file while the copy is
// built. The Save As fails with 58 and the other program's file stays as it made it.
// The editor goes on with the file Save As returns: the very file written, open for writing,
// whether the name was new or an existing file's.
TEST_F(SaveCopyTest, TheCopyReturnedIsTheFileWrittenAndTakesASave) {
  makeFile("SRC.BIN", "source bytes");
  makeFile("OLD.BIN", "an old target that is longer");
  for (const char* name : {"NEW.BIN", "OLD.BIN"}) {
    SCOPED_TRACE(name);
    platform::BinaryFile source = platform::BinaryFile::openForReading("SRC.BIN");
    platform::BinaryFile copy = saveCopyAs(source, name, {}, TypedBytes{}, 1, source.length(), [](std::string_view) {});
    struct stat named {};
    ASSERT_EQ(::stat(host(name).c_str(), &named), 0);
    EXPECT_EQ(copy.status().st_ino, named.st_ino);
    EXPECT_FALSE(copy.readOnly());
    const uint8_t byte = 'S';
    copy.writeAt(1, std::span(&byte, 1));
    copy.flush();
    EXPECT_EQ(readFile(host(name)), "Source bytes");
  }
}

// A symbolic link that leads to no file gets nothing made through it, whether it stood there
// before the save (refused at once) or was put there while the copy was built (the copy does not
// take the name).
TEST_F(SaveCopyTest, NothingIsMadeThroughALinkThatLeadsToNoFile) {
  makeFile("SRC.BIN", pattern(50000));
  fs::create_symlink("REAL.BIN", host("T.BIN"));
  EXPECT_EQ(saveAs("T.BIN"), platform::kPathFileAccessError);
  EXPECT_TRUE(status_.empty()) << "refused before the copying begins";
  onStatus_ = [&] { fs::create_symlink("REAL.BIN", host("U.BIN")); };
  EXPECT_EQ(saveAs("U.BIN"), platform::kFileAlreadyExists);
  EXPECT_TRUE(fs::is_symlink(host("T.BIN")) && fs::is_symlink(host("U.BIN")));
  EXPECT_EQ(names(), (std::vector<std::string>{"SRC.BIN", "T.BIN", "U.BIN"})) << "no REAL.BIN";
}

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
