#include "file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "binary_file.h"
#include "run_error.h"

namespace kestrun::archive {

FileSource::FileSource(const std::string& hostPath) {
  // Whatever is no regular file (a pipe without a writer would hold the open forever, a device
  // may act when opened) is refused without being opened.
  // An archive that is no file is not found (53), and a failed open gives the errno's error.
  fd_ =
      platform::openRegularFileOrThrow(hostPath, O_RDONLY, {.notAFile = platform::kFileNotFound, .pathErrors = false});
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    platform::throwErrno(error);
  }
  size_ = static_cast<int64_t>(info.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::readAt(int64_t offset, std::span<uint8_t> buffer) {
  if (offset < 0 || offset >= size_) return 0;
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace kestrun::archive
