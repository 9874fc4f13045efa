#include "exfat_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace kestrel_test {

namespace {

constexpr unsigned long kFuseMagic = 0x65735546;

// The program `name` in PATH or in the system folders a user's PATH may leave out; "" for none.
std::string findProgram(const std::string& name) {
  std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  folders += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Runs the program and gives its exit status (-1 when it could not run or was killed) and, when
// `out` is given, what it wrote to its standard output; its standard error goes to /dev/null.
int run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  int pipeFds[2] = {-1, -1};
  if (out != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out != nullptr ? pipeFds[1] : null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (out != nullptr) {
    ::close(pipeFds[1]);
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out->append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isFuseMount(const std::filesystem::path& folder) {
  struct statfs fs {};
  return ::statfs(folder.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == kFuseMagic;
}

}  // namespace

ExfatMount::ExfatMount() : mountPoint_(dir_.path() / "mnt") {
  if (::access("/dev/fuse", F_OK) != 0) {
    whyNot_ = "no /dev/fuse to mount exFAT through FUSE";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    whyNot_ = "/dev/fuse may not be opened by this user, so exFAT cannot be mounted through FUSE";
    return;
  }
  const std::string mountProgram = findProgram("mount.exfat-fuse");
  const std::string mkfs = findProgram("mkfs.exfat");
  if (mountProgram.empty() || mkfs.empty()) {
    whyNot_ = "mount.exfat-fuse or mkfs.exfat missing (scripts/setup.sh test installs exfat-fuse, fuse3, exfatprogs)";
    return;
  }
  const std::filesystem::path image = dir_.path() / "exfat.img";
  std::error_code error;
  std::filesystem::create_directory(mountPoint_, error);
  {
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool sized = fd >= 0 && ::ftruncate(fd, 16 << 20) == 0;
    if (fd >= 0) ::close(fd);
    if (!sized || error) {
      whyNot_ = "cannot make the exFAT image";
      return;
    }
  }
  if (run({mkfs, image.string()}) != 0) {
    whyNot_ = "mkfs.exfat failed";
    return;
  }
  std::string device = image.string();
  if (::geteuid() == 0) {
    // As root the driver mounts a block device only ("fuseblk").
    const std::string losetup = findProgram("losetup");
    std::string shown;
    if (losetup.empty() || run({losetup, "--find", "--show", image.string()}, &shown) != 0) {
      whyNot_ = "no loop device for the exFAT image";
      return;
    }
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
    loopDevice_ = shown;
    device = shown;
  }
  if (run({mountProgram, device, mountPoint_.string()}) != 0 || !isFuseMount(mountPoint_)) {
    whyNot_ = "mount.exfat-fuse could not mount the image (FUSE refused?)";
    return;
  }
  mounted_ = true;
}

ExfatMount::~ExfatMount() {
  if (mounted_) {
    for (int attempt = 0; attempt < 100 && isFuseMount(mountPoint_); ++attempt) {
      bool done = false;
      if (::geteuid() == 0) {
        done = ::umount2(mountPoint_.c_str(), 0) == 0;
      } else {
        std::string fusermount = findProgram("fusermount3");
        if (fusermount.empty()) fusermount = findProgram("fusermount");
        done = !fusermount.empty() && run({fusermount, "-u", mountPoint_.string()}) == 0;
      }
      if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!loopDevice_.empty()) {
    // The driver may still hold the device for a moment after the unmount.
    const std::string losetup = findProgram("losetup");
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (run({losetup, "--detach", loopDevice_}) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

}  // namespace kestrel_test
