// A small exFAT file system mounted through FUSE (exfat-fuse) for as long as the object lives, so
// that a test can see what a user with such a volume sees: that driver ignores a stamp change that
// names the modification time alone. It needs /dev/fuse, mount.exfat-fuse and mkfs.exfat
// (scripts/setup.sh test installs exfat-fuse, fuse3 and exfatprogs); as root the image is put on
// a loop device (the driver asks for a block device then), otherwise it is mounted as a file.
// When any of it is missing, mounted() is false and whyNot() says what, for the test's skip.
#pragma once

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace kestrel_test {

class ExfatMount {
 public:
  ExfatMount();
  ExfatMount(const ExfatMount&) = delete;
  ExfatMount& operator=(const ExfatMount&) = delete;
  // Unmounts (waiting for the driver to let go) and frees the loop device.
  ~ExfatMount();

  bool mounted() const noexcept { return mounted_; }
  const std::string& whyNot() const noexcept { return whyNot_; }
  // The mounted folder.
  const std::filesystem::path& path() const noexcept { return mountPoint_; }

 private:
  TempDir dir_{"kestrel-exfat"};
  std::filesystem::path mountPoint_;
  std::string loopDevice_;
  bool mounted_ = false;
  std::string whyNot_;
};

}  // namespace kestrel_test
