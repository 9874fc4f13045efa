// Makes a file immutable (the file system's "i" attribute) for as long as the object lives, so a
// test running as root can still watch a write or stamp change being refused. Needs root and a
// file system that keeps the attribute (ext4, tmpfs, xfs).
#pragma once

#include <filesystem>

namespace kestrel_test {

class ImmutableFile {
 public:
  explicit ImmutableFile(std::filesystem::path file);
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  // Takes the attribute away again, so the file can be removed.
  ~ImmutableFile();

  // Did the attribute take hold?
  bool active() const noexcept { return active_; }

 private:
  bool changeFlag(bool on) const;

  std::filesystem::path file_;
  bool active_ = false;
};

}  // namespace kestrel_test
