#include "binary_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "dos_path.h"
#include "run_error.h"

namespace platform {

namespace {

// The host offset of a 1-based position; positions before 1 are no record of the file.
off_t hostOffset(int64_t position) {
  if (position < 1) throw RunError(kBadRecordNumber);
  return static_cast<off_t>(position - 1);
}

int openRetrying(const char* path, int flags, unsigned mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// How often a name that changes between the look and the open is looked at again.
constexpr int kLookAttempts = 8;

// What the open descriptor `fd` is: nothing when it is a regular file (its status then in `st`),
// else why it is refused, `fd` being closed.
std::optional<RegularFileOpen> unlessRegular(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return RegularFileOpen{-1, error, 0};
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return RegularFileOpen{-1, 0, static_cast<int>(st.st_mode & S_IFMT)};
  }
  return std::nullopt;
}

// Opened by name without waiting (a pipe without a writer, a line without carrier would hold an
// open that waits): what it turned out to be once open. The O_NONBLOCK is cleared again.
RegularFileOpen openWithoutWaiting(const std::string& hostPath, int flags, unsigned mode) {
  const int fd = openRetrying(hostPath.c_str(), flags | O_NONBLOCK, mode);
  if (fd < 0) return {-1, errno, 0};
  struct stat st {};
  if (auto refused = unlessRegular(fd, st)) return *refused;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return {fd, 0, 0};
}

}  // namespace

RegularFileOpen openRegularFile(const std::string& hostPath, int flags, unsigned mode) {
  const int access = (flags & ~(O_CREAT | O_EXCL | O_NONBLOCK)) | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < kLookAttempts; ++attempt) {
    const int looked = openRetrying(hostPath.c_str(), O_PATH | O_CLOEXEC, 0);
    if (looked < 0) {
      const int lookError = errno;
      if (lookError != ENOENT || (flags & O_CREAT) == 0) return {-1, lookError, 0};
      // Nothing has the name: a new file is made, and only a new one.
      const int made = openRetrying(hostPath.c_str(), access | O_CREAT | O_EXCL, mode);
      if (made >= 0 || errno != EEXIST) return {made, made >= 0 ? 0 : errno, 0};
      struct stat link {};
      // A symbolic link that leads nowhere: nothing is made through it, as cp will not write
      // through one. Whoever may put a link in the folder would choose where the file appears.
      if (::lstat(hostPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return {-1, ENOENT, S_IFLNK};
      continue;  // a file got the name meanwhile: look at it
    }
    struct stat st {};
    if (auto refused = unlessRegular(looked, st)) return *refused;
    // The very file looked at is opened, through the process's own view of its descriptors. The
    // open may wait: a regular file makes it wait only for a lease holder to let go.
    const std::string self = "/proc/self/fd/" + std::to_string(looked);
    int fd = openRetrying(self.c_str(), access, 0);
    int error = errno;
    if (fd < 0 && error == ENOENT) {
      // No such view (no /proc): by name, without waiting, and only if it is still that file.
      RegularFileOpen byName = openWithoutWaiting(hostPath, access, 0);
      // EWOULDBLOCK: under a lease; the name led to a regular file a moment ago.
      if (byName.fd < 0 && byName.error == EWOULDBLOCK) {
        byName = {openRetrying(hostPath.c_str(), access, 0), 0, 0};
        byName.error = byName.fd < 0 ? errno : 0;
      }
      struct stat opened {};
      if (byName.fd >= 0 && (::fstat(byName.fd, &opened) != 0 || !sameFile(opened, st))) {
        ::close(byName.fd);
        ::close(looked);
        continue;  // another file got the name meanwhile: look at it
      }
      if (byName.type != 0) {
        ::close(looked);
        continue;
      }
      fd = byName.fd;
      error = byName.error;
    }
    ::close(looked);
    return {fd, fd >= 0 ? 0 : error, 0};
  }
  return {-1, EBUSY, 0};
}

std::string placeOfDescriptor(int fd) {
  std::string place(4096, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t got = ::readlink(self.c_str(), place.data(), place.size());
  if (got <= 0 || static_cast<std::size_t>(got) == place.size()) return {};
  place.resize(static_cast<std::size_t>(got));
  return place;
}

int openRegularFileOrThrow(const std::string& hostPath, int flags, const OpenRefusals& refusals, unsigned mode) {
  const RegularFileOpen opened = openRegularFile(hostPath, flags, mode);
  if (opened.type == S_IFDIR && refusals.folderAsHostError) throwPathErrno(EISDIR, hostPath);
  if (opened.type == S_IFLNK) throw RunError(kPathFileAccessError, ENOENT);  // a link to no file
  if (opened.type != 0) throw RunError(refusals.notAFile);
  if (opened.fd < 0) {
    if (refusals.pathErrors) throwPathErrno(opened.error, hostPath);
    throwErrno(opened.error);
  }
  return opened.fd;
}

BinaryFile::BinaryFile(const std::string& path) : hostPath_(hostPathOf(path)) {
  // A device is refused without being opened: an open alone may act (a tape rewinds). A device,
  // pipe or socket is no file of bytes at positions (54).
  fd_ = openRegularFileOrThrow(hostPath_, O_RDWR | O_CREAT, {.folderAsHostError = true});
  openedPlace_ = placeOfDescriptor(fd_);
}

BinaryFile BinaryFile::openForReading(const std::string& path) { return openExistingHost(hostPathOf(path), true); }

BinaryFile BinaryFile::openExistingHost(const std::string& hostPath, bool readOnly) {
  BinaryFile file;
  file.hostPath_ = hostPath;
  file.fd_ = openRegularFileOrThrow(file.hostPath_, readOnly ? O_RDONLY : O_RDWR, {.folderAsHostError = !readOnly});
  file.openedPlace_ = placeOfDescriptor(file.fd_);
  file.readOnly_ = readOnly;
  return file;
}

BinaryFile BinaryFile::adopt(int fd, std::string hostPath, bool readOnly) {
  BinaryFile file;
  file.fd_ = fd;
  file.hostPath_ = std::move(hostPath);
  file.openedPlace_ = placeOfDescriptor(fd);
  file.readOnly_ = readOnly;
  return file;
}

BinaryFile BinaryFile::reopened() const {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const int fd = openRetrying(self.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) throwPathErrno(errno, hostPath_);
  BinaryFile file;
  file.fd_ = fd;
  file.hostPath_ = hostPath_;
  file.openedPlace_ = openedPlace_;
  file.readOnly_ = readOnly_;
  return file;
}

struct stat BinaryFile::status() const {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throwErrno(errno);
  return st;
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(std::exchange(other.position_, 1)),
      hostPath_(std::move(other.hostPath_)),
      openedPlace_(std::move(other.openedPlace_)),
      readOnly_(std::exchange(other.readOnly_, false)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = std::exchange(other.position_, 1);
    hostPath_ = std::move(other.hostPath_);
    openedPlace_ = std::move(other.openedPlace_);
    readOnly_ = std::exchange(other.readOnly_, false);
  }
  return *this;
}

BinaryFile::~BinaryFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t BinaryFile::readAt(int64_t position, std::span<uint8_t> buffer) {
  const std::size_t done = readAtShared(position, buffer);
  position_ = position + static_cast<int64_t>(done);
  return done;
}

std::size_t BinaryFile::readAtShared(int64_t position, std::span<uint8_t> buffer) const {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  const off_t start = hostOffset(position);
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done, start + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno);
    }
    if (got == 0) break;  // end of the file
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void BinaryFile::writeAt(int64_t position, std::span<const uint8_t> data) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  if (readOnly_) throw RunError(kPermissionDenied, EBADF);
  const off_t start = hostOffset(position);
  if (static_cast<uint64_t>(start) > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - data.size())
    throw RunError(kBadRecordNumber);
  writeAllAt(fd_, data, start);
  position_ = position + static_cast<int64_t>(data.size());
}

void writeAllAt(int fd, std::span<const uint8_t> bytes, int64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      // Part of the range may be written; the rest could not be.
      throwErrno(errno);
    }
    if (put == 0) throw RunError(kDiskFull, ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

void setLengthOf(int fd, int64_t length) {
  int rc = 0;
  do {
    rc = ::ftruncate(fd, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) throwErrno(errno);
}

void flushToDisk(int fd) {
  int rc = 0;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 && errno != EINVAL && errno != EROFS) throwErrno(errno);
}

int64_t BinaryFile::length() const {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throwErrno(errno);
  return static_cast<int64_t>(st.st_size);
}

std::optional<int64_t> BinaryFile::nextDataAt(int64_t position) const {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  const off_t start = hostOffset(position);
  const off_t found = ::lseek(fd_, start, SEEK_DATA);
  if (found >= 0) return static_cast<int64_t>(found) + 1;
  if (errno == ENXIO) return std::nullopt;  // only holes, or the end, from here on
  if (errno == EINVAL) return position;     // no map of holes: all is data
  throwErrno(errno);
}

int64_t BinaryFile::nextHoleAt(int64_t position) const {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  const off_t start = hostOffset(position);
  const off_t found = ::lseek(fd_, start, SEEK_HOLE);
  if (found >= 0) return static_cast<int64_t>(found) + 1;
  if (errno == ENXIO) return position;  // at or past the end
  if (errno == EINVAL) return std::max(position, length() + 1);
  throwErrno(errno);
}

void BinaryFile::setLength(int64_t length) {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  if (readOnly_) throw RunError(kPermissionDenied, EBADF);
  if (length < 0) throw RunError(kIllegalFunctionCall);
  setLengthOf(fd_, length);
}

bool BinaryFile::tryLockShared() {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  int rc = 0;
  do {
    rc = ::flock(fd_, LOCK_SH | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  throwErrno(errno);
}

bool BinaryFile::isNamedBy(const std::string& hostPath) const {
  struct stat open {};
  struct stat named {};
  return fd_ >= 0 && ::fstat(fd_, &open) == 0 && ::stat(hostPath.c_str(), &named) == 0 && sameFile(open, named);
}

std::optional<BinaryFile::DataRun> BinaryFile::dataRunFrom(int64_t position) const {
  const std::optional<int64_t> first = nextDataAt(position);
  if (!first) return std::nullopt;
  const int64_t end = nextHoleAt(*first);
  if (end <= *first) return std::nullopt;  // at or past the end of the file
  return DataRun{*first, end};
}

void BinaryFile::flush() {
  if (fd_ < 0) throw RunError(kBadFileNameOrNumber);
  flushToDisk(fd_);
}

void BinaryFile::close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // The descriptor is gone after close() even when it reports an error; no retry.
  if (::close(fd) != 0 && errno != EINTR) throwErrno(errno);
}

}  // namespace platform
