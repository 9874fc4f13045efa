#include "file_ops.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "basic_text.h"
#include "dos_path.h"
#include "new_file.h"
#include "process_signals.h"
#include "run_error.h"

namespace hexcraft {

namespace {

// How often and how long an editor waits for another program that holds an exclusive lock on
// the file it opens (one that replaces the file holds it while it renames).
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
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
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

// Asks the host to put the folder's names on the disk, so a new name given to a copy survives a
// power cut. A folder that cannot be opened or flushed (a file system that keeps nothing to
// flush) is left as it is: the copy itself is on the disk.
void syncFolder(const std::string& folder) {
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && ::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) platform::throwErrno(errno);
}

bool allZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// A run of bytes of a file: from the 0-based offset `begin` up to, not including, `end`.
struct Range {
  int64_t begin;
  int64_t end;
};

// `ranges` sorted and joined where they touch or overlap.
std::vector<Range> joined(std::vector<Range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (r.end <= r.begin) continue;
    if (!out.empty() && r.begin <= out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// The parts of the sorted, joined `ranges` that the sorted, joined `minus` does not cover.
std::vector<Range> without(const std::vector<Range>& ranges, const std::vector<Range>& minus) {
  std::vector<Range> out;
  std::size_t m = 0;
  for (const Range& r : ranges) {
    int64_t at = r.begin;
    while (m < minus.size() && minus[m].end <= at) ++m;
    for (std::size_t k = m; k < minus.size() && minus[k].begin < r.end; ++k) {
      if (minus[k].begin > at) out.push_back({at, minus[k].begin});
      at = std::max(at, minus[k].end);
    }
    if (at < r.end) out.push_back({at, r.end});
  }
  return out;
}

// The runs of the first `length` bytes of the open file `fd` that hold data, as the host keeps
// the file's holes; all of them where the host keeps no map of holes.
std::vector<Range> dataRangesOf(int fd, int64_t length) {
  std::vector<Range> ranges;
  for (int64_t at = 0; at < length;) {
    const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only holes from here
      ranges.push_back({at, length});
      break;
    }
    if (data >= length) break;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > length) hole = static_cast<off_t>(length);
    ranges.push_back({data, hole});
    at = hole;
  }
  return ranges;
}

// The runs of the first `length` bytes of `source` that hold data.
std::vector<Range> dataRangesOf(const platform::BinaryFile& source, int64_t length) {
  std::vector<Range> ranges;
  for (int64_t at = 1; at <= length;) {
    const std::optional<platform::BinaryFile::DataRun> run = source.dataRunFrom(at);
    if (!run || run->first > length) break;
    ranges.push_back({run->first - 1, std::min(run->end - 1, length)});
    at = run->end;
  }
  return ranges;
}

// The disk blocks of `blockSize` bytes that the byte ranges touch.
int64_t blocksOf(const std::vector<Range>& ranges, int64_t blockSize) {
  int64_t blocks = 0;
  for (const Range& r : ranges) blocks += (r.end + blockSize - 1) / blockSize - r.begin / blockSize;
  return blocks;
}

// A file past the process's file-size limit could not be written to its end.
void requireFileSizeLimit(int64_t length) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (static_cast<uint64_t>(length) > static_cast<uint64_t>(limit.rlim_cur))
    throw platform::RunError(platform::kDiskFull, EFBIG);
}

// The disk that holds `fd` must have room for `ranges` where they are not in `present` (blocks
// the file holds already): 61 otherwise.
void requireFreeSpace(int fd, const std::vector<Range>& ranges, const std::vector<Range>& present = {}) {
  struct statvfs disk {};
  // A file system that reports no size at all (FUSE drivers may give 0 blocks in all) says
  // nothing of its free room: the writes find out.
  if (ranges.empty() || ::fstatvfs(fd, &disk) != 0 || disk.f_frsize == 0 || disk.f_blocks == 0) return;
  const auto blockSize = static_cast<int64_t>(disk.f_frsize);
  const uint64_t free = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  const int64_t needed = blocksOf(without(ranges, present), blockSize);
  // And a little for the blocks a file system without extents spends on mapping them.
  if (static_cast<uint64_t>(needed + needed / 256 + 16) > free) throw platform::RunError(platform::kDiskFull, ENOSPC);
}

// Reserves the disk blocks under `ranges`, which the file `fd` holds none of yet, so that writing
// them cannot run out of room. Throws 61 when the disk or the quota cannot give them all, and
// then gives back what it took: the ranges read as zero bytes before and after. Where the file
// system reserves nothing, the free-space check is all there is.
void reserveBlocks(int fd, const std::vector<Range>& ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const Range& r = ranges[i];
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(r.begin), static_cast<off_t>(r.end - r.begin)) == 0)
      continue;
    const int failure = errno;
    if (failure != ENOSPC && failure != EDQUOT && failure != EFBIG) return;  // nothing reserved here
    for (std::size_t k = 0; k <= i; ++k)
      ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(ranges[k].begin),
                  static_cast<off_t>(ranges[k].end - ranges[k].begin));
    platform::throwErrno(failure);
  }
}

// Makes the bytes of `ranges` of the file `fd` zero: a hole where the file system can make one
// (which frees the blocks), else zero bytes written over blocks the file holds already.
void zeroRanges(int fd, const std::vector<Range>& ranges) {
  const std::vector<uint8_t> zeros(kFileChunkBytes, 0);
  for (const Range& r : ranges) {
    if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(r.begin),
                    static_cast<off_t>(r.end - r.begin)) == 0)
      continue;
    for (int64_t at = r.begin; at < r.end;) {
      const auto piece = static_cast<std::size_t>(std::min<int64_t>(r.end - at, kFileChunkBytes));
      writeAll(fd, std::span(zeros.data(), piece), at);
      at += static_cast<int64_t>(piece);
    }
  }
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

// Does a byte of [begin, end) lie in one of the sorted, joined `ranges`?
bool overlaps(const std::vector<Range>& ranges, int64_t begin, int64_t end) {
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), begin, [](int64_t at, const Range& r) { return at < r.end; });
  return after != ranges.end() && after->begin < end;
}

// Copies the bytes of `ranges` (sorted, joined, inside the first `length` bytes) from `source`
// into the file `fd` at the same offsets, in pieces of at most 32,000 bytes; a piece of zero
// bytes is left out where the file holds no data (`present` lists where it does), so a hole stays
// a hole. With `stoppable`, a held end signal stops the copy. The length the copy has: `length`,
// or where the source now ends when another program cut it meanwhile.
int64_t copyRanges(platform::BinaryFile& source, int fd, const std::vector<Range>& ranges, int64_t length,
                   const std::vector<Range>& present, const HeldEndSignals& held, bool stoppable) {
  std::vector<uint8_t> chunk(kFileChunkBytes);
  for (const Range& r : ranges) {
    for (int64_t at = r.begin; at < r.end;) {
      if (stoppable && held.arrived()) platform::throwErrno(EINTR);
      const auto want = static_cast<std::size_t>(std::min<int64_t>(r.end - at, kFileChunkBytes));
      const std::size_t got = source.readAt(at + 1, std::span(chunk.data(), want));
      const std::span<const uint8_t> piece(chunk.data(), got);
      if (!allZero(piece) || overlaps(present, at, at + static_cast<int64_t>(got))) writeAll(fd, piece, at);
      if (got < want) return at + static_cast<int64_t>(got);
      at += static_cast<int64_t>(got);
    }
  }
  return length;
}

// The typed bytes of the page go over the copy, which then gets its length and goes to the disk.
void finishCopy(int fd, int64_t length, std::span<const uint8_t> page, const TypedBytes& typed, int64_t pageStart) {
  for (const ByteRun& run : typedRuns(typed, page.size())) {
    const int64_t at = pageStart - 1 + static_cast<int64_t>(run.offset);
    if (at >= length) break;
    const auto inFile = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(run.length), length - at));
    writeAll(fd, page.subspan(run.offset, inFile), at);
  }
  // A file system that refuses to set a length (some FUSE drivers) is asked only when the copy's
  // length is not already the one wanted.
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_size != length) setLength(fd, length);
  syncToDisk(fd);
}

// The ranges of the page's typed bytes in the file.
std::vector<Range> typedRanges(std::span<const uint8_t> page, const TypedBytes& typed, int64_t pageStart) {
  std::vector<Range> ranges;
  for (const ByteRun& run : typedRuns(typed, page.size())) {
    const int64_t at = pageStart - 1 + static_cast<int64_t>(run.offset);
    ranges.push_back({at, at + static_cast<int64_t>(run.length)});
  }
  return ranges;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the shared lock of an edited file: false while another program holds an exclusive one
// (as one that replaces the file may, while it renames). A file system that keeps no locks
// counts as locked.
bool lockShared(platform::BinaryFile& file) {
  try {
    return file.tryLockShared();
  } catch (const platform::RunError&) {
    return true;
  }
}

// Would a copy written into the existing file `file` (its status), reached by the name `name`,
// hand this user's data to another user? So in a folder that anyone may write and only owners may
// rename in (a sticky /tmp), for a file that belongs neither to this user nor to the folder's
// owner: the kernel refuses to open such a file with O_CREAT (protected_regular), and the copy,
// which opens an existing file without it, keeps to the same rule, in the folder of the name
// and in the one the file lies in.
bool handsToAnotherUser(const struct stat& file, const std::string& name, const std::string& place) {
  const auto refusedIn = [&](const std::string& folderPath) {
    struct stat folder {};
    return ::stat(folderPath.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           (folder.st_mode & S_IWOTH) != 0 && file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
  };
  return refusedIn(parentOf(name)) || (!place.empty() && refusedIn(parentOf(place)));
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

NameLeads followName(platform::BinaryFile& held) {
  const std::string& name = held.hostPath();
  for (int attempt = 1;; ++attempt) {
    struct stat named {};
    if (::stat(name.c_str(), &named) != 0)
      return errno == ENOENT || errno == ENOTDIR ? NameLeads::toNothing : NameLeads::toHeldFile;
    const struct stat open = held.status();
    if (sameFile(named, open)) return NameLeads::toHeldFile;
    // A file of another owner, or one with a second name (a hard link another user made to a
    // file they could not open), is not the file replaced by its own user.
    if (!S_ISREG(named.st_mode) || named.st_uid != open.st_uid || named.st_nlink != 1) return NameLeads::toForeignFile;
    platform::BinaryFile other;
    try {
      other = platform::BinaryFile::openExistingHost(name, held.readOnly());
    } catch (const platform::RunError& e) {
      if (e.number() == platform::kFileNotFound) return NameLeads::toNothing;
      if (e.number() != platform::kPermissionDenied || held.readOnly()) throw;
      other = platform::BinaryFile::openExistingHost(name, true);
    }
    const struct stat opened = other.status();
    if (!sameFile(opened, named)) {
      // The name changed again between the look and the open: look again.
      if (attempt < kLockAttempts) continue;
      return NameLeads::toForeignFile;
    }
    // Where the file lies tells whether a symbolic link led there that did not lead to the held
    // file: one that replaced the file or a folder on the way.
    const std::string& place = other.openedPlace();
    if (place.empty() || (place != name && place != held.openedPlace())) return NameLeads::toForeignFile;
    if (!lockShared(other) && attempt < kLockAttempts) {
      ::usleep(kLockWaitMicros);
      continue;
    }
    held = std::move(other);
    return NameLeads::toAnotherFile;
  }
}

void requireFollowed(NameLeads leads) {
  if (leads == NameLeads::toNothing) throw platform::RunError(platform::kFileNotFound, ENOENT);
  if (leads == NameLeads::toForeignFile) throw platform::RunError(platform::kPathFileAccessError, EXDEV);
}

platform::BinaryFile reopenForEditing(const platform::BinaryFile& held) {
  platform::BinaryFile again = held.reopened();
  lockShared(again);
  return again;
}

platform::BinaryFile saveCopyAs(platform::BinaryFile& source, const std::string& target, std::span<const uint8_t> page,
                                const TypedBytes& typed, int64_t pageStart, int64_t fileSize,
                                const std::function<void(std::string_view)>& status) {
  const std::string targetHost = platform::hostPathOf(target);
  // The source as it is held, not as its name leads now.
  const struct stat sourceStat = source.status();
  struct stat named {};
  const bool exists = ::lstat(targetHost.c_str(), &named) == 0;
  if (!exists && errno != ENOENT) platform::throwPathErrno(errno, targetHost);
  struct stat old {};
  if (exists && S_ISLNK(named.st_mode) && ::stat(targetHost.c_str(), &old) != 0) {
    if (errno != ENOENT) platform::throwPathErrno(errno, targetHost);
    // A link that leads to no file: nothing is made through it (cp will not write through one),
    // since whoever put the link there would choose where root's copy appears.
    throw platform::RunError(platform::kPathFileAccessError, ENOENT);
  }
  if (exists) {
    if (!S_ISLNK(named.st_mode)) old = named;
    if (sameFile(sourceStat, old)) throw platform::RunError(platform::kFileAlreadyOpen);
    if (S_ISDIR(old.st_mode)) throw platform::RunError(platform::kPathFileAccessError, EISDIR);
    if (!S_ISREG(old.st_mode)) throw platform::RunError(platform::kBadFileMode);
  }

  // SIGINT and the others wait from here, so that the cleanup below comes before them.
  const HeldEndSignals held;
  const int64_t length = source.length();
  const std::span<const uint8_t> shown =
      page.first(std::min(page.size(), pageBytesInFile(fileSize, pageStart, page.size())));
  // What the copy writes: the source's data (its holes stay holes) and the typed bytes.
  std::vector<Range> written = dataRangesOf(source, length);
  for (const Range& r : typedRanges(shown, typed, pageStart))
    if (r.begin < length) written.push_back({r.begin, std::min(r.end, length)});
  written = joined(std::move(written));

  if (!exists) {
    // The copy gives the group and others no more than the file it copies did (a private file's
    // copy stays private, as cp keeps it), and its owner may read and write it, so a read-only
    // file's copy can be edited.
    const mode_t rights = 0600 | (sourceStat.st_mode & 0066);
    NewFile built(parentOf(targetHost), targetHost, NewFile::Kind::Unnamed, rights);
    requireFileSizeLimit(length);
    requireFreeSpace(built.descriptor(), written);
    status("Building New File...");
    const int64_t copied = copyRanges(source, built.descriptor(), written, length, {}, held, true);
    finishCopy(built.descriptor(), copied, shown, typed, pageStart);
    // A signal held back until now (it may have come during the flush to the disk) drops the
    // copy instead of letting it take the name.
    if (held.arrived()) platform::throwErrno(EINTR);
    built.name(targetHost);
    syncFolder(parentOf(targetHost));
    return platform::BinaryFile::adopt(built.release(), targetHost, false);
  }

  // An existing file is written in place, through a symbolic link into the file it leads to: its
  // inode, names, owner, mode, access list, attributes and flags stay as they are. Opening it
  // gives its errors (read-only, say) before anything is written, and does not change it. Only a
  // regular file is opened: another program may have put a pipe or a device under the name since
  // it was looked at. A file under another program's lease opens once the lease is let go.
  const platform::RegularFileOpen opened = platform::openRegularFile(targetHost, O_RDWR);
  if (opened.type != 0) throw platform::RunError(platform::kBadFileMode);
  Descriptor existing(opened.fd);
  if (!existing) platform::throwPathErrno(opened.error, targetHost);
  if (::fstat(existing.get(), &old) != 0) platform::throwErrno(errno);
  // What was opened decides, not what the name led to a moment before.
  if (sameFile(sourceStat, old)) throw platform::RunError(platform::kFileAlreadyOpen);
  if (handsToAnotherUser(old, targetHost, platform::placeOfDescriptor(existing.get())))
    throw platform::RunError(platform::kPermissionDenied, EACCES);
  // Refused before the first byte changes when the copy cannot be finished: the free-space check,
  // the reservation and the copy count the same bytes, those of `written` the file does not hold
  // blocks for yet.
  requireFileSizeLimit(length);
  const std::vector<Range> present = joined(dataRangesOf(existing.get(), std::max<int64_t>(old.st_size, length)));
  requireFreeSpace(existing.get(), written, present);
  reserveBlocks(existing.get(), without(written, present));
  status("Building New File...");
  // The old data where the source has holes goes first, which frees its blocks.
  std::vector<Range> inFile;
  for (const Range& r : present)
    if (r.begin < length) inFile.push_back({r.begin, std::min(r.end, length)});
  zeroRanges(existing.get(), without(inFile, written));
  const int64_t copied = copyRanges(source, existing.get(), written, length, present, held, false);
  finishCopy(existing.get(), copied, shown, typed, pageStart);
  return platform::BinaryFile::adopt(existing.release(), targetHost, false);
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
