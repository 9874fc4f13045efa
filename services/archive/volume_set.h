// Sets of volumes: an archive written in parts that lie side by side (7z's NAME.7z.001, .002 ...;
// ZIP's NAME.z01 ... NAME.zip; RAR's NAME.part1.rar, NAME.part2.rar ... or NAME.rar, NAME.r00
// ...). The parts are read as one archive, whichever of them was opened; a part that is not
// there is marked on the source as missing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "file_source.h"

namespace kestrun::archive {

// The parts of a set read one after another. A missing part holds no bytes.
class VolumeSetSource final : public Source {
 public:
  struct Part {
    std::string name;                  // the file name, no folder
    std::unique_ptr<FileSource> file;  // nullptr when the part is missing
  };
  // `nameOf` gives the name of a part past the last of `parts` (what it would be called).
  VolumeSetSource(std::vector<Part> parts, std::function<std::string(std::size_t)> nameOf);

  int64_t size() const override { return size_; }
  std::size_t readAt(int64_t offset, std::span<uint8_t> buffer) override;
  std::size_t parts() const override { return parts_.size(); }
  int64_t partStart(std::size_t part) const override;
  int64_t partSize(std::size_t part) const override;
  std::string partName(std::size_t part) const override;

 private:
  std::vector<Part> parts_;
  std::vector<int64_t> starts_;
  int64_t size_ = 0;
  std::function<std::string(std::size_t)> nameOf_;
};

// The archive at the host path, opened for reading: the file alone, or the set of volumes its
// name makes it a part of, with the parts beside it. Throws as FileSource does for the file
// itself.
std::unique_ptr<Source> openArchiveSource(const std::string& hostPath);

}  // namespace kestrun::archive
