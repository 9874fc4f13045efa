/*
 * Sets the immutable attribute through the inode-flag ioctls on construction, and clears it on
 * destruction only if setting it succeeded.
 */
#include "immutable_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace kestrel_test {

// file_ is declared before active_, so the path is ready when changeFlag opens it.
ImmutableFile::ImmutableFile(std::filesystem::path file) : file_(std::move(file)), active_(changeFlag(true)) {}

ImmutableFile::~ImmutableFile() {
  if (active_) changeFlag(false);
}

bool ImmutableFile::changeFlag(bool on) const {
  const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

}  // namespace kestrel_test
