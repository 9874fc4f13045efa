#include "binary_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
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

}  // namespace

BinaryFile::BinaryFile(const std::string& path) : hostPath_(hostPathOf(path)) {
  int fd = -1;
  // A device is opened only to be refused: without waiting (a serial line waits for its carrier)
  // and without becoming the process's controlling terminal.
  do {
    fd = ::open(hostPath_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throwPathErrno(errno, hostPath_);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or pipe is no file of bytes at positions.
    ::close(fd);
    throw RunError(kBadFileMode);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
}

BinaryFile BinaryFile::openForReading(const std::string& path) {
  BinaryFile file;
  file.hostPath_ = hostPathOf(path);
  int fd = -1;
  do {
    fd = ::open(file.hostPath_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throwPathErrno(errno, file.hostPath_);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RunError(kBadFileMode);
  }
  file.fd_ = fd;
  file.readOnly_ = true;
  return file;
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(std::exchange(other.position_, 1)),
      hostPath_(std::move(other.hostPath_)),
      readOnly_(std::exchange(other.readOnly_, false)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = std::exchange(other.position_, 1);
    hostPath_ = std::move(other.hostPath_);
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
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = ::pwrite(fd_, data.data() + done, data.size() - done, start + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      // Part of the range may be written; the rest could not be.
      throwErrno(errno);
    }
    if (put == 0) throw RunError(kDiskFull);
    done += static_cast<std::size_t>(put);
  }
  position_ = position + static_cast<int64_t>(done);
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
  int rc = 0;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) throwErrno(errno);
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
  return fd_ >= 0 && ::fstat(fd_, &open) == 0 && ::stat(hostPath.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

std::optional<BinaryFile::DataRun> BinaryFile::dataRunFrom(int64_t position) const {
  const std::optional<int64_t> first = nextDataAt(position);
  if (!first) return std::nullopt;
  const int64_t end = nextHoleAt(*first);
  if (end <= *first) return std::nullopt;  // at or past the end of the file
  return DataRun{*first, end};
}

void BinaryFile::close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // The descriptor is gone after close() even when it reports an error; no retry.
  if (::close(fd) != 0 && errno != EINTR) throwErrno(errno);
}

}  // namespace platform
