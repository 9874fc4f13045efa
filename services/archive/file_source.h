// A Source over a host file opened read-only; the archive is never written.
#pragma once

#include <string>

#include "archive_reader.h"

namespace kestrun::archive {

class FileSource : public Source {
 public:
  // Opens the host file for reading; throws platform::RunError (53, 70, ...) when it cannot.
  // A directory, a pipe or a device is refused with 53 as well, at once: it holds no archive.
  explicit FileSource(const std::string& hostPath);
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  int64_t size() const override { return size_; }
  // A failed read counts as the end of the file: the reader lists what came before.
  std::size_t readAt(int64_t offset, std::span<uint8_t> buffer) override;

 private:
  int fd_ = -1;
  int64_t size_ = 0;
};

}  // namespace kestrun::archive
