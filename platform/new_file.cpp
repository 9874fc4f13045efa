#include "new_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "run_error.h"

namespace platform {

namespace {

// Sixteen hexadecimal digits from the kernel's random source.
std::string randomDigits() {
  uint64_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  for (std::size_t got = 0; got < sizeof value;) {
    const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwErrno(errno);
    got += static_cast<std::size_t>(n);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The folder's default access list as a file made in it with `mode` gets it, written as the
// file's own access list; false when the folder has none.
bool inheritDefaultAccessList(int fd, const std::string& directory, mode_t mode) {
  const ssize_t size = ::getxattr(directory.c_str(), "system.posix_acl_default", nullptr, 0);
  if (size <= 4) return false;
  std::vector<uint8_t> list(static_cast<std::size_t>(size));
  const ssize_t got = ::getxattr(directory.c_str(), "system.posix_acl_default", list.data(), list.size());
  if (got <= 4 || (got - 4) % 8 != 0) return false;
  list.resize(static_cast<std::size_t>(got));
  // After a 4-byte version, entries of a 16-bit tag, 16-bit rights and a 32-bit id, little-endian.
  constexpr uint16_t kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
  const auto tagAt = [&](std::size_t at) { return static_cast<uint16_t>(list[at] | list[at + 1] << 8); };
  bool hasMask = false;
  for (std::size_t at = 4; at < list.size(); at += 8) hasMask = hasMask || tagAt(at) == kMask;
  for (std::size_t at = 4; at < list.size(); at += 8) {
    const uint16_t tag = tagAt(at);
    // The mode limits the owner's, the group class's and the others' entries to its own bits.
    if (tag == kUserObj) list[at + 2] &= static_cast<uint8_t>((mode >> 6) & 07);
    if (tag == kMask || (tag == kGroupObj && !hasMask)) list[at + 2] &= static_cast<uint8_t>((mode >> 3) & 07);
    if (tag == kOther) list[at + 2] &= static_cast<uint8_t>(mode & 07);
  }
  if (::fsetxattr(fd, "system.posix_acl_access", list.data(), list.size(), 0) != 0) throwErrno(errno);
  return true;
}

// The rights a file made in `directory` with `mode` gets.
void takeNewFileRights(int fd, const std::string& directory, mode_t mode) {
  if (inheritDefaultAccessList(fd, directory, mode)) return;
  const mode_t mask = ::umask(077);
  ::umask(mask);
  if (::fchmod(fd, mode & ~mask) != 0) throwErrno(errno);
}

[[noreturn]] void throwCreateError(int hostErrno, const std::string& target) {
  if (hostErrno == ENOENT) throw RunError(kPathNotFound, ENOENT);
  throwPathErrno(hostErrno, target);
}

}  // namespace

NewFile::NewFile(const std::string& directory, const std::string& target, Kind kind, mode_t mode)
    : mode_(mode & 0777), directory_(directory) {
  if (kind == Kind::Unnamed) {
    fd_ = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_);
    if (fd_ >= 0) return;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throwCreateError(errno, target);
  }
  const std::string base = directory == "/" ? "" : directory;
  for (int attempt = 0;; ++attempt) {
    const std::string path = base + "/.HXC" + randomDigits() + ".TMP";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      scratch_ = path;
      return;
    }
    if (errno != EEXIST || attempt == 100) throwCreateError(errno, target);
  }
}

NewFile::~NewFile() {
  if (!scratch_.empty()) ::unlink(scratch_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

int NewFile::release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void NewFile::name(const std::string& target) {
  const auto taken = [] { throw RunError(kFileAlreadyExists, EEXIST); };
  if (scratch_.empty()) {
    // Through /proc any user may link an unnamed file; straight from the descriptor only one who
    // may read every file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    const int failure = errno;
    if (failure == EEXIST) taken();
    if (::linkat(fd_, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return;
    if (errno == EEXIST) taken();
    throwPathErrno(failure, target);
  }
  takeNewFileRights(fd_, directory_, mode_);
  if (::renameat2(AT_FDCWD, scratch_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    scratch_.clear();
    return;
  }
  if (errno == EEXIST) taken();
  if (errno != EINVAL && errno != ENOSYS) throwPathErrno(errno, target);
  // A file system that cannot rename without replacing: a second name, then the first goes.
  if (::link(scratch_.c_str(), target.c_str()) == 0) {
    ::unlink(scratch_.c_str());
    scratch_.clear();
    return;
  }
  if (errno == EEXIST) taken();
  // Nor make a second name: the name is looked at just before the rename.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) taken();
  if (::rename(scratch_.c_str(), target.c_str()) != 0) throwPathErrno(errno, target);
  scratch_.clear();
}

}  // namespace platform
