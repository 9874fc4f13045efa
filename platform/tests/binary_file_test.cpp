#include "binary_file.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dos_path.h"
#include "lease_holder.h"
#include "run_error.h"
#include "temp_dir.h"

namespace {

using namespace platform;

class BinaryFileTest : public kestrel_test::TempDirTest {
 protected:
  static std::span<const uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  }
  static int openError(const std::string& path) {
    try {
      BinaryFile file(path);
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  }
};

TEST_F(BinaryFileTest, ReadsAndWritesAtOneBasedPositions) {
  makeFile("data.bin", "0123456789");
  BinaryFile file("DATA.BIN");
  EXPECT_EQ(file.hostPath(), host("data.bin"));
  EXPECT_EQ(file.length(), 10);
  EXPECT_EQ(file.position(), 1);

  std::array<uint8_t, 4> buffer{};
  EXPECT_EQ(file.readAt(3, buffer), 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "2345");
  EXPECT_EQ(file.position(), 7);
  EXPECT_EQ(file.readAt(9, buffer), 2u);  // short only at the end
  EXPECT_EQ(file.readAt(11, buffer), 0u);

  file.writeAt(1, bytes("AB"));
  file.writeAt(10, bytes("YZ"));  // one byte past the end grows the file
  EXPECT_EQ(file.position(), 12);
  EXPECT_EQ(file.length(), 11);
  file.close();
  EXPECT_FALSE(file.isOpen());
  file.close();  // a second close does nothing
  EXPECT_EQ(readFile(host("data.bin")), "AB2345678YZ");
}

TEST_F(BinaryFileTest, CreatesAMissingFileAndChangesItsLength) {
  {
    BinaryFile file("NEW.BIN");
    EXPECT_EQ(file.length(), 0);
    file.setLength(5);
    std::array<uint8_t, 8> buffer{};
    buffer.fill(0xEE);
    ASSERT_EQ(file.readAt(1, buffer), 5u);
    EXPECT_EQ(buffer[4], 0);
    file.writeAt(1, bytes("abcde"));
    file.setLength(2);
    EXPECT_EQ(file.length(), 2);
  }  // closed by the destructor
  EXPECT_EQ(readFile(host("NEW.BIN")), "ab");
}

TEST_F(BinaryFileTest, BadArgumentsRaiseErrorsAndChangeNothing) {
  makeFile("data.bin", "abc");
  BinaryFile file("DATA.BIN");
  std::array<uint8_t, 1> one{};
  const struct {
    std::function<void()> call;
    int number;
  } cases[] = {
      {[&] { file.readAt(0, one); }, 63},
      {[&] { file.writeAt(-5, one); }, 63},
      {[&] { file.setLength(-1); }, 5},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no exception for error " << c.number;
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), c.number);
    }
  }
  BinaryFile moved = std::move(file);
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(moved.isOpen());
  try {
    file.readAt(1, one);
    ADD_FAILURE() << "read on a closed handle";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 52);
  }
  EXPECT_EQ(moved.length(), 3);
  EXPECT_EQ(readFile(host("data.bin")), "abc");
}

TEST_F(BinaryFileTest, OpenFailuresGiveTheFittingError) {
  std::filesystem::create_directory(dir_ / "folder");
  EXPECT_EQ(openError("FOLDER"), 75);
  EXPECT_EQ(openError("GONE\\X.BIN"), 76);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "GONE"));
  EXPECT_EQ(openError("E:\\X.BIN"), 76);
  // An existing file's name that leads to a folder: opened to be read only it is no file (54),
  // opened to be written the host's error (75).
  const auto raisedBy = [&](bool readOnly) {
    try {
      BinaryFile::openExistingHost(host("folder"), readOnly);
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  };
  EXPECT_EQ(raisedBy(true), 54);
  EXPECT_EQ(raisedBy(false), 75);
}

// What a refused open raises is the caller's choice: the editor's file of bytes, the file it
// reads only and the archive services each name a folder, a pipe and a missing folder on the way
// as their rules say.
TEST_F(BinaryFileTest, ARefusedOpenRaisesWhatItsCallerChose) {
  std::filesystem::create_directory(dir_ / "folder");
  ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
  const auto raised = [this](const char* name, const OpenRefusals& refusals) {
    try {
      ::close(openRegularFileOrThrow(host(name), O_RDONLY, refusals));
    } catch (const RunError& error) {
      return error.number();
    }
    return 0;
  };
  struct Row {
    OpenRefusals refusals;
    int folder, pipe, missingFolder;
  };
  for (const Row& row : {Row{{}, 54, 54, 76}, Row{{.folderAsHostError = true}, 75, 54, 76},
                         Row{{.notAFile = kFileNotFound, .pathErrors = false}, 53, 53, 53}}) {
    EXPECT_EQ(raised("folder", row.refusals), row.folder);
    EXPECT_EQ(raised("pipe", row.refusals), row.pipe);
    EXPECT_EQ(raised("gone/x", row.refusals), row.missingFolder);
  }
  EXPECT_EQ(raised("missing", {}), 53);
}

// A terminal named as a file is refused as no file, in both modes, and the refusal leaves it
// alone: a process without a controlling terminal (a session leader started by a daemon, say)
// must not take it as one, which would have the terminal hung up when the process ends.
TEST_F(BinaryFileTest, ATerminalIsRefusedWithoutBecomingTheControllingTerminal) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setsid() < 0) ::_exit(77);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname(master) == nullptr) ::_exit(77);
    const std::string terminal = dosPathOf(::ptsname(master));
    int readError = 0;
    try {
      BinaryFile::openForReading(terminal);
    } catch (const RunError& error) {
      readError = error.number();
    }
    if (openError(terminal) != 54 || readError != 54) ::_exit(1);
    ::_exit(::open("/dev/tty", O_RDWR | O_NOCTTY) < 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no pseudo-terminal to be had";
  EXPECT_NE(WEXITSTATUS(status), 1) << "a terminal was not refused with error 54";
  EXPECT_NE(WEXITSTATUS(status), 2) << "opening the terminal made it the controlling terminal";
}

// A socket, which the host does not open at all, is no file either: error 54 as for a pipe.
TEST_F(BinaryFileTest, ASocketIsRefusedAsNoFile) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = host("talk.txt");
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(openError("TALK.TXT"), 54);
  try {
    BinaryFile::openForReading("TALK.TXT");
    ADD_FAILURE() << "a socket opened for reading";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 54);
  }
  ::close(listener);
}

// A pipe or a device is refused without being opened at all: an open alone may act (a tape
// rewinds, a watchdog arms). The host reports an open for writing when it is closed again.
TEST_F(BinaryFileTest, APipeOrADeviceIsRefusedWithoutBeingOpened) {
  std::vector<std::string> names{"PIPE.TXT"};
  ASSERT_EQ(::mkfifo(host("pipe.txt").c_str(), 0600), 0);
  // As root, a device of its own: the null device under another name.
  if (::mknod(host("null.txt").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) names.emplace_back("NULL.TXT");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(::inotify_add_watch(events, hostPathOf(name).c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY), 0);
    EXPECT_EQ(openError(name), 54);
    try {
      BinaryFile::openForReading(name);
      ADD_FAILURE() << "opened for reading";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), 54);
    }
    alignas(inotify_event) char buffer[4096];
    uint32_t seen = 0;
    for (ssize_t got = ::read(events, buffer, sizeof buffer), at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      seen |= event->mask;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    EXPECT_EQ(seen & IN_CLOSE_WRITE, 0u) << "it was opened for writing";
    EXPECT_EQ(seen & IN_OPEN, 0u) << "it was opened";
    ::close(events);
  }
}

// A file under a lease of another process (a file server's oplock or delegation) opens once the
// holder lets go, as an open that may wait does, instead of failing at once with 57: for writing
// past a read lease, for reading past a write lease.
TEST_F(BinaryFileTest, AFileUnderALeaseOpensOnceItsHolderLetsGo) {
  const struct {
    const char* what;
    int lease;
    std::function<BinaryFile()> open;
  } cases[] = {
      {"for reading and writing", F_RDLCK, [] { return BinaryFile("LEASED.TXT"); }},
      {"for reading", F_WRLCK, [] { return BinaryFile::openForReading("LEASED.TXT"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeFile("leased.txt", "data");
    kestrel_test::LeaseHolder holder(host("leased.txt"), c.lease);
    if (!holder.held()) GTEST_SKIP() << "the host grants no lease on this file here (another owner, or no leases)";
    try {
      BinaryFile file = c.open();
      std::array<uint8_t, 8> got{};
      EXPECT_EQ(file.readAt(1, got), 4u);
    } catch (const RunError& error) {
      ADD_FAILURE() << "error " << error.number();
    }
    EXPECT_TRUE(holder.broken()) << "the open did not meet the lease";
  }
}

TEST_F(BinaryFileTest, AReadOnlyFileIsRefusedAndKept) {
  makeFile("locked.txt", "keep");
  if (::geteuid() == 0) {
    // Root writes read-only files, so the refusal comes from a read-only bind of the file
    // instead; that needs a private mount namespace, made in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string target = host("locked.txt");
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        ::_exit(77);
      }
      ::_exit(openError("LOCKED.TXT") == 70 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "running as root without the right to mount a read-only bind";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a file on a read-only bind was not refused with error 70";
  } else {
    ::chmod(host("locked.txt").c_str(), 0444);
    EXPECT_EQ(openError("LOCKED.TXT"), 70);
  }
  EXPECT_EQ(readFile(host("locked.txt")), "keep");
}

TEST_F(BinaryFileTest, AFileOpenedForReadingReadsAndRefusesEveryChange) {
  makeFile("view.bin", "0123456789");
  BinaryFile file = BinaryFile::openForReading("VIEW.BIN");
  EXPECT_TRUE(file.readOnly());
  std::array<uint8_t, 4> got{};
  EXPECT_EQ(file.readAt(3, got), 4u);
  EXPECT_EQ(std::string(got.begin(), got.end()), "2345");
  for (const std::function<void()>& change : std::vector<std::function<void()>>{
           [&] { file.writeAt(1, bytes("x")); }, [&] { file.writeAt(1, {}); }, [&] { file.setLength(0); }}) {
    try {
      change();
      ADD_FAILURE() << "a change went through";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), 70);
    }
  }
  EXPECT_EQ(readFile(host("view.bin")), "0123456789");
  try {
    BinaryFile::openForReading("MISSING.BIN");
    ADD_FAILURE() << "a missing file was opened";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 53);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "MISSING.BIN"));
}

TEST_F(BinaryFileTest, ASharedLockIsRefusedWhileAnotherHandleHoldsAnExclusiveOne) {
  makeFile("lock.bin", "x");
  BinaryFile first("LOCK.BIN");
  EXPECT_TRUE(first.tryLockShared());
  EXPECT_TRUE(first.isNamedBy(host("lock.bin")));
  const int other = ::open(host("lock.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the shared lock held the exclusive one off";
  first.close();
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  BinaryFile second("LOCK.BIN");
  EXPECT_FALSE(second.tryLockShared());
  ::close(other);
  // Once the name stands for another file, the handle is no longer named by it.
  std::filesystem::rename(host("lock.bin"), host("old.bin"));
  makeFile("lock.bin", "y");
  EXPECT_FALSE(second.isNamedBy(host("lock.bin")));
}

TEST_F(BinaryFileTest, PositionsAndLengthsPastFourGibibytes) {
  const int64_t far = (int64_t{5} << 30) + 7;  // 5 GiB and a bit: no 32-bit count holds it
  BinaryFile file("SPARSE.BIN");
  file.setLength(far);
  EXPECT_EQ(file.length(), far);
  file.writeAt(far - 1, bytes("xyz"));
  EXPECT_EQ(file.length(), far + 1);
  std::array<uint8_t, 4> buffer{};
  EXPECT_EQ(file.readAt(far - 2, buffer), 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string("\0xyz", 4));
  EXPECT_EQ(file.position(), far + 2);
}

TEST_F(BinaryFileTest, HolesAndDataAreFoundByPosition) {
  // 2 MiB: data in the first 4 KiB and at 1 MiB, holes between and after.
  constexpr int64_t kMiB = 1 << 20;
  makeFile("sparse.bin");
  BinaryFile file("SPARSE.BIN");
  file.setLength(2 * kMiB);
  const std::vector<uint8_t> data(4096, 'd');
  file.writeAt(1, data);
  file.writeAt(kMiB + 1, data);
  struct stat st {};
  ASSERT_EQ(::stat(host("sparse.bin").c_str(), &st), 0);
  if (st.st_blocks * 512 >= 2 * kMiB) GTEST_SKIP() << "the file system keeps no holes";

  EXPECT_EQ(file.nextDataAt(1), 1);
  EXPECT_EQ(file.nextDataAt(100), 100);
  EXPECT_EQ(file.nextHoleAt(1), 4097);
  EXPECT_EQ(file.nextDataAt(4097), kMiB + 1);
  EXPECT_EQ(file.nextHoleAt(kMiB + 1), kMiB + 4097);
  EXPECT_EQ(file.nextDataAt(kMiB + 4097), std::nullopt) << "only a hole follows";
  EXPECT_EQ(file.nextHoleAt(kMiB + 4097), kMiB + 4097);
  EXPECT_EQ(file.nextHoleAt(2 * kMiB + 1), 2 * kMiB + 1) << "the end counts as a hole";
  EXPECT_EQ(file.nextDataAt(3 * kMiB), std::nullopt);
}

TEST_F(BinaryFileTest, DataRunsPassOverHoles) {
  constexpr int64_t kMiB = 1 << 20;
  BinaryFile file("HOLES.BIN");
  file.setLength(3 * kMiB);
  file.writeAt(kMiB + 1, bytes(std::string(4096, 'D')));
  const auto run = file.dataRunFrom(1);
  ASSERT_TRUE(run.has_value());
  EXPECT_GE(run->first, 1);
  EXPECT_LE(run->first, kMiB + 1);
  EXPECT_GE(run->end, kMiB + 4097);
  EXPECT_EQ(file.dataRunFrom(3 * kMiB + 1), std::nullopt);  // the end of the file
  EXPECT_EQ(file.dataRunFrom(5 * kMiB), std::nullopt);
  struct stat st {};
  ASSERT_EQ(::stat("HOLES.BIN", &st), 0);
  if (st.st_blocks * 512 < 3 * kMiB) {
    // The host keeps the holes: the one run is exactly the data written.
    EXPECT_EQ(run, (BinaryFile::DataRun{kMiB + 1, kMiB + 4097}));
    EXPECT_EQ(file.dataRunFrom(kMiB + 100), (BinaryFile::DataRun{kMiB + 100, kMiB + 4097}));
    EXPECT_EQ(file.dataRunFrom(2 * kMiB), std::nullopt);
  } else {
    EXPECT_EQ(file.dataRunFrom(2 * kMiB), (BinaryFile::DataRun{2 * kMiB, 3 * kMiB + 1}));
  }
  EXPECT_THROW((void)file.dataRunFrom(0), RunError);
  file.close();
  EXPECT_THROW((void)file.dataRunFrom(1), RunError);
}

TEST_F(BinaryFileTest, AWriteCutShortByAFullDiskRaisesDiskFull) {
  makeFile("full.bin");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    try {
      BinaryFile file("FULL.BIN");
      const std::vector<uint8_t> block(10000, 'q');
      file.writeAt(1, block);
      ::_exit(3);  // reported as success
    } catch (const RunError& error) {
      ::_exit(error.number() == 61 ? 0 : 4);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "full.bin"), 4096u);  // the part that fitted
}

}  // namespace
