#include "file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "basic_text.h"
#include "dos_path.h"
#include "process_signals.h"
#include "run_error.h"

namespace hexcraft {

namespace {

// How often and how long an editor waits for a Save As in another Hexcraft that is replacing the
// file it opens (the replacing Hexcraft holds the file's lock only while it renames).
constexpr int kLockAttempts = 200;
constexpr useconds_t kLockWaitMicros = 10000;

// A host file descriptor, closed by its destructor.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

std::string parentOf(const std::string& hostPath) {
  const auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// Reads up to `bytes.size()` bytes at the 0-based `offset`; the count read (short at the end).
std::size_t readAll(int fd, std::span<uint8_t> bytes, int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) platform::throwErrno(errno);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void writeAll(int fd, std::span<const uint8_t> bytes, int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) platform::throwErrno(errno);
    if (put == 0) throw platform::RunError(platform::kDiskFull, ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

void setLength(int fd, int64_t length) {
  int rc = 0;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) platform::throwErrno(errno);
}

// Asks the host to put the file's data on the disk, so the name never stands for a copy that was
// not fully written.
void syncToDisk(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL) platform::throwErrno(errno);
}

bool allZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Bytes the disk gives to a file's data.
int64_t allocatedBytes(const struct stat& st) { return static_cast<int64_t>(st.st_blocks) * 512; }

// A file past the process's file-size limit could not be written to its end.
void requireFileSizeLimit(int64_t length) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (static_cast<uint64_t>(length) > static_cast<uint64_t>(limit.rlim_cur))
    throw platform::RunError(platform::kDiskFull, EFBIG);
}

// The disk that holds `fd` must have `bytes` free for this process.
void requireFreeSpace(int fd, int64_t bytes) {
  struct statvfs disk {};
  if (bytes <= 0 || ::fstatvfs(fd, &disk) != 0) return;
  const uint64_t blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  if (static_cast<uint64_t>(bytes) / disk.f_frsize + 1 > blocks) throw platform::RunError(platform::kDiskFull, ENOSPC);
}

// Reserves the disk blocks that a copy into the existing file `fd` will write, before its first
// byte changes: those under the data of the source (its holes stay holes where the file has
// none) and under the page. Throws 61 when the disk or the quota cannot give them; where the file
// system reserves nothing, the free-space check is all there is.
void reserveBlocks(int fd, const std::string& sourceHost, int64_t length, int64_t pageStart, std::size_t pageLength) {
  bool supported = true;
  const auto reserve = [&](int64_t from, int64_t bytes) {
    if (!supported || bytes <= 0) return;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(bytes)) == 0) return;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) platform::throwErrno(errno);
    supported = false;
  };
  // The name is opened again only for its map of holes: whatever it leads to now (another program
  // may have put a pipe there) must not hold the save at the open.
  const Descriptor source(platform::openRegularFile(sourceHost, O_RDONLY).fd);
  for (int64_t at = 0; at < length;) {
    const off_t data = source ? ::lseek(source.get(), static_cast<off_t>(at), SEEK_DATA) : -1;
    if (data < 0) {
      if (errno != ENXIO) reserve(at, length - at);  // no map of the source's data: all of it
      break;
    }
    off_t hole = ::lseek(source.get(), data, SEEK_HOLE);
    if (hole < 0 || hole > length) hole = static_cast<off_t>(length);
    reserve(data, hole - data);
    at = hole;
  }
  reserve(pageStart - 1, static_cast<int64_t>(pageLength));
}

// The signals that end the program (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 ...; not the
// faults, which cannot wait) wait while the object lives; they act when it ends.
class HeldEndSignals {
 public:
  HeldEndSignals() {
    sigemptyset(&held_);
    for (int sig : platform::endingSignals())
      if (!isFault(sig)) sigaddset(&held_, sig);
    ::sigprocmask(SIG_BLOCK, &held_, &previous_);
  }
  ~HeldEndSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldEndSignals(const HeldEndSignals&) = delete;
  HeldEndSignals& operator=(const HeldEndSignals&) = delete;

  // Has one of them arrived (one that was not held back before)?
  bool arrived() const {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (int sig = 1; sig < NSIG; ++sig)
      if (sigismember(&held_, sig) == 1 && sigismember(&pending, sig) == 1 && sigismember(&previous_, sig) != 1)
        return true;
    return false;
  }

 private:
  static bool isFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT || sig == SIGSYS ||
           sig == SIGTRAP;
  }
  sigset_t held_{};
  sigset_t previous_{};
};

// Removes the scratch file (and a target the copy made) unless dismissed.
class CopyCleanup {
 public:
  void scratch(std::string path) { scratch_ = std::move(path); }
  void createdTarget(std::string path) { target_ = std::move(path); }
  void removeScratch() {
    if (!scratch_.empty()) ::unlink(scratch_.c_str());
    scratch_.clear();
  }
  const std::string& scratchPath() const { return scratch_; }
  void dismiss() { scratch_.clear(), target_.clear(); }
  CopyCleanup() = default;
  CopyCleanup(const CopyCleanup&) = delete;
  CopyCleanup& operator=(const CopyCleanup&) = delete;
  ~CopyCleanup() {
    removeScratch();
    if (!target_.empty()) ::unlink(target_.c_str());
  }

 private:
  std::string scratch_;
  std::string target_;
};

// A new, empty file in `directory` that no other name refers to, created with the usual
// permissions (the umask applies) and noted in `cleanup`; its descriptor. The errno of the
// failure when no file may be made there.
int createScratchFile(const std::string& directory, CopyCleanup& cleanup) {
  const std::string base = directory == "/" ? "" : directory;
  for (unsigned attempt = 0;; ++attempt) {
    const std::string path =
        base + "/HXC" + std::to_string(::getpid() % 100000) + "_" + std::to_string(attempt) + ".TMP";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      cleanup.scratch(path);
      return fd;
    }
    if (errno != EEXIST || attempt > 1000) {
      if (errno == EACCES || errno == EPERM || errno == EROFS) return -errno;
      platform::throwPathErrno(errno, path);
    }
  }
}

// Gives the new file the owner, group and mode of the file it replaces; false when the process
// may not.
bool takeOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// A file with an access list keeps rights that a new file would not get.
bool hasAccessList(int fd) {
  return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0 ||
         ::fgetxattr(fd, "system.posix_acl_default", nullptr, 0) >= 0;
}

bool tryLockExclusive(int fd) {
  int rc = 0;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

// Gives up a lock taken with tryLockExclusive; true.
bool unlock(int fd) {
  ::flock(fd, LOCK_UN);
  return true;
}

// Gives the file at `from` the name `hostPath`; `fresh` when no file had that name, which must still be
// so (58 otherwise).
void renameInto(const std::string& from, const std::string& hostPath, bool fresh) {
  if (fresh) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, hostPath.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno == EEXIST) throw platform::RunError(platform::kFileAlreadyExists, EEXIST);
    if (errno != EINVAL && errno != ENOSYS) platform::throwPathErrno(errno, hostPath);
  }
  if (::rename(from.c_str(), hostPath.c_str()) != 0) platform::throwPathErrno(errno, hostPath);
}

// Copies the first `length` bytes that `source` reads (at 0-based offsets) into `fd`, with the
// typed bytes of the page over them. In a new file (`intoNew`) pieces of zero bytes are left out, as holes that the
// final length fills, and a held end signal stops the copy; in an existing file, of `oldLength`
// bytes, pieces of zero bytes are written where the file holds other bytes.
using ReadAt = std::function<std::size_t(int64_t offset, std::span<uint8_t> bytes)>;

void copyInto(const ReadAt& source, int fd, int64_t length, bool intoNew, int64_t oldLength,
              std::span<const uint8_t> page, const TypedBytes& typed, int64_t pageStart, const HeldEndSignals& held) {
  std::vector<uint8_t> chunk(kFileChunkBytes);
  std::vector<uint8_t> there(intoNew ? 0 : kFileChunkBytes);
  for (int64_t at = 0; at < length;) {
    if (intoNew && held.arrived()) platform::throwErrno(EINTR);
    const auto want = static_cast<std::size_t>(std::min<int64_t>(length - at, kFileChunkBytes));
    const std::size_t got = source(at, std::span(chunk.data(), want));
    if (got == 0) break;  // the file got shorter while it was copied
    const std::span<const uint8_t> piece(chunk.data(), got);
    bool write = !allZero(piece);
    if (!write && !intoNew && at < oldLength) {
      const std::size_t old = readAll(fd, std::span(there.data(), got), at);
      write = !allZero(std::span<const uint8_t>(there.data(), old));
    }
    if (write) writeAll(fd, piece, at);
    at += static_cast<int64_t>(got);
  }
  for (const ByteRun& run : typedRuns(typed, page.size()))
    writeAll(fd, page.subspan(run.offset, run.length), pageStart - 1 + static_cast<int64_t>(run.offset));
  setLength(fd, length);
  syncToDisk(fd);
}

}  // namespace

std::size_t pageBytesInFile(int64_t fileSize, int64_t pageStart, std::size_t pageLength) {
  const int64_t inFile = fileSize - pageStart + 1;
  if (inFile <= 0) return 0;
  return std::min(pageLength, static_cast<std::size_t>(inFile));
}

std::vector<ByteRun> typedRuns(const TypedBytes& typed, std::size_t limit) {
  std::vector<ByteRun> runs;
  const std::size_t end = std::min(limit, typed.size());
  for (std::size_t at = 0; at < end;) {
    if (!typed[at]) {
      ++at;
      continue;
    }
    const std::size_t first = at;
    while (at < end && typed[at]) ++at;
    runs.push_back({first, at - first});
  }
  return runs;
}

platform::BinaryFile openForEditing(const std::string& path) {
  for (int attempt = 1;; ++attempt) {
    platform::BinaryFile file;
    try {
      file = platform::BinaryFile(path);
    } catch (const platform::RunError& e) {
      if (e.number() != platform::kPermissionDenied) throw;
      file = platform::BinaryFile::openForReading(path);
    }
    bool locked = false;
    try {
      locked = file.tryLockShared();
    } catch (const platform::RunError&) {
      return file;  // the file system keeps no locks: the file is edited without one
    }
    if ((locked && file.isNamedBy(file.hostPath())) || attempt == kLockAttempts) return file;
    ::usleep(kLockWaitMicros);
  }
}

NameLeads followName(platform::BinaryFile& held, const std::string& path) {
  const std::string hostPath = platform::hostPathOf(path);
  struct stat named {};
  if (::stat(hostPath.c_str(), &named) != 0)
    return errno == ENOENT || errno == ENOTDIR ? NameLeads::toNothing : NameLeads::toHeldFile;
  if (held.isNamedBy(hostPath)) return NameLeads::toHeldFile;
  held = openForEditing(path);
  return NameLeads::toAnotherFile;
}

void saveCopyAs(platform::BinaryFile& source, const std::string& target, std::span<const uint8_t> page,
                const TypedBytes& typed, int64_t pageStart, int64_t fileSize,
                const std::function<void(std::string_view)>& status) {
  const std::string targetHost = platform::hostPathOf(target);
  struct stat named {};
  const bool exists = ::lstat(targetHost.c_str(), &named) == 0;
  if (!exists && errno != ENOENT) platform::throwPathErrno(errno, targetHost);
  const bool link = exists && S_ISLNK(named.st_mode);
  struct stat old {};
  const bool dangling = link && ::stat(targetHost.c_str(), &old) != 0;
  if (dangling && errno != ENOENT) platform::throwPathErrno(errno, targetHost);
  if (exists && !dangling) {
    if (!link) old = named;
    struct stat sourceStat {};
    if (::stat(source.hostPath().c_str(), &sourceStat) == 0 && sourceStat.st_dev == old.st_dev &&
        sourceStat.st_ino == old.st_ino)
      throw platform::RunError(platform::kFileAlreadyOpen);
    if (S_ISDIR(old.st_mode)) throw platform::RunError(platform::kPathFileAccessError, EISDIR);
    if (!S_ISREG(old.st_mode)) throw platform::RunError(platform::kBadFileMode);
  }

  // SIGINT and the others wait from here, so that the cleanup below comes before them.
  const HeldEndSignals held;
  CopyCleanup cleanup;
  // Opening the file the name leads to gives its errors (read-only, a missing directory) before
  // anything is written; an existing file is not changed by it.
  Descriptor existing;
  if (exists) {
    // Only a regular file is opened: another program may have put a pipe or a device under the
    // name since it was looked at.
    const platform::RegularFileOpen opened = platform::openRegularFile(targetHost, O_RDWR | (dangling ? O_CREAT : 0));
    if (opened.type != 0) throw platform::RunError(platform::kBadFileMode);
    existing.reset(opened.fd);
    // A link whose file cannot be made for want of its folder names a path that is not there.
    if (!existing && dangling && opened.error == ENOENT) throw platform::RunError(platform::kPathNotFound, ENOENT);
    if (!existing) platform::throwPathErrno(opened.error, targetHost);
    if (::fstat(existing.get(), &old) != 0) platform::throwErrno(errno);
    if (!S_ISREG(old.st_mode)) throw platform::RunError(platform::kBadFileMode);
    if (dangling) {
      // The link now points to a file; it goes again if the copy fails.
      if (char* made = ::realpath(targetHost.c_str(), nullptr)) {
        cleanup.createdTarget(made);
        std::free(made);
      }
    }
  }
  const int64_t length = source.length();
  requireFileSizeLimit(length);
  const std::span<const uint8_t> shown =
      page.first(std::min(page.size(), pageBytesInFile(fileSize, pageStart, page.size())));
  struct stat sourceStat {};
  const int64_t sourceBytes = source.isOpen() && ::stat(source.hostPath().c_str(), &sourceStat) == 0
                                  ? std::min(allocatedBytes(sourceStat), length)
                                  : length;

  // Replace the target by a new file, when that keeps everything the target was. Whether another
  // Hexcraft has it open is asked now and again just before the rename (it may open it while the
  // copy is built); the lock is held only for the rename, so an editor opening the file meanwhile
  // waits for the rename and then opens the new file.
  bool replace = !exists || (!link && old.st_nlink == 1 && !hasAccessList(existing.get()) &&
                             tryLockExclusive(existing.get()) && unlock(existing.get()));
  Descriptor scratch;
  if (replace) {
    const int fd = createScratchFile(parentOf(targetHost), cleanup);
    if (fd < 0 && !exists) platform::throwPathErrno(-fd, targetHost);
    scratch.reset(fd < 0 ? -1 : fd);
    replace = scratch && (!exists || takeOwnerAndMode(scratch.get(), old));
    if (!replace) {
      scratch.reset();
      cleanup.removeScratch();
    }
  }
  status("Building New File...");

  const ReadAt fromSource = [&source](int64_t offset, std::span<uint8_t> bytes) {
    return source.readAt(offset + 1, bytes);
  };
  if (replace) {
    requireFreeSpace(scratch.get(), sourceBytes);
    copyInto(fromSource, scratch.get(), length, true, 0, shown, typed, pageStart, held);
    if (!exists || tryLockExclusive(existing.get())) {
      // A signal held back until now (it may have come during the flush to the disk) removes
      // the copy instead of letting it take the name.
      if (held.arrived()) platform::throwErrno(EINTR);
      scratch.reset();
      renameInto(cleanup.scratchPath(), targetHost, !exists);
      cleanup.dismiss();
      return;
    }
    // Another Hexcraft opened the target while the copy was built: the copy goes into it.
    const int built = scratch.get();
    const ReadAt fromCopy = [built](int64_t offset, std::span<uint8_t> bytes) { return readAll(built, bytes, offset); };
    struct stat builtStat {};
    requireFreeSpace(existing.get(),
                     (::fstat(built, &builtStat) == 0 ? allocatedBytes(builtStat) : length) - allocatedBytes(old));
    reserveBlocks(existing.get(), cleanup.scratchPath(), length, 1, 0);
    copyInto(fromCopy, existing.get(), length, false, old.st_size, {}, {}, pageStart, held);
    return;  // the cleanup removes the copy
  }

  // Written in place: refused before the first byte changes when the disk cannot take it.
  requireFreeSpace(existing.get(), sourceBytes - allocatedBytes(old));
  reserveBlocks(existing.get(), source.hostPath(), length, pageStart, shown.size());
  copyInto(fromSource, existing.get(), length, false, old.st_size, shown, typed, pageStart, held);
  cleanup.dismiss();
}

int64_t readSizeAnswer(std::string_view answer) {
  const double value = platform::roundHalfEven(platform::readNumber(answer));
  // 2^63 is the first double past the largest length.
  if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
    throw platform::RunError(platform::kOverflow);
  return static_cast<int64_t>(value);
}

PageAfterCut pageAfterCut(int64_t pageStart, int cursorRow, int cursorCol, int64_t newSize) {
  PageAfterCut after{pageStart, cursorRow, cursorCol};
  if (after.pageStart > newSize) after.pageStart = std::max<int64_t>(newSize - 240, 1);
  if (after.pageStart + 16 * cursorRow + cursorCol > newSize) after.cursorRow = 0, after.cursorCol = 0;
  return after;
}

}  // namespace hexcraft
