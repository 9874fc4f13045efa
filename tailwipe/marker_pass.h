// The block-by-block pass over one file that turns its end-of-file markers into blanks in place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "binary_file.h"

namespace tailwipe {

// The bytes of one block of the pass.
inline constexpr int64_t kBlockSize = 16384;

// What the pass needs of the file it works on (positions are 1-based).
class PassFile {
 public:
  virtual ~PassFile() = default;
  // The file's length now.
  virtual int64_t length() = 0;
  // The first byte at or after `position` that holds data, nothing when only holes follow.
  virtual std::optional<int64_t> nextDataAt(int64_t position) = 0;
  // The first byte at or after `position` that lies in a hole (the end of the file counts).
  virtual int64_t nextHoleAt(int64_t position) = 0;
  // Reads up to buffer.size() bytes at `position`; the count read, short only at the end.
  virtual std::size_t readAt(int64_t position, std::span<uint8_t> buffer) = 0;
  virtual void writeAt(int64_t position, std::span<const uint8_t> data) = 0;
};

// A PassFile on an open host file.
class HostPassFile : public PassFile {
 public:
  explicit HostPassFile(platform::BinaryFile& file) : file_(file) {}
  int64_t length() override { return file_.length(); }
  std::optional<int64_t> nextDataAt(int64_t position) override { return file_.nextDataAt(position); }
  int64_t nextHoleAt(int64_t position) override { return file_.nextHoleAt(position); }
  std::size_t readAt(int64_t position, std::span<uint8_t> buffer) override { return file_.readAt(position, buffer); }
  void writeAt(int64_t position, std::span<const uint8_t> data) override { file_.writeAt(position, data); }

 private:
  platform::BinaryFile& file_;
};

// Works through bytes 1 to `length` of `file` in blocks of kBlockSize (the last one shorter) and
// turns every marker into a blank. After each block `blockDone` gets the number of bytes done.
// - Only the bytes of a block from its first to its last marker are written back, one range for
//   each run of data the block holds; a block without markers is not written at all, so the
//   holes of a sparse file stay holes.
// - A block that lies wholly in a hole holds no marker and is not read either.
// - The file is never written past its current end: when it has become shorter than the block
//   just read (another process cut it), or a read comes back short, the pass stops with
//   RunError 62 "Input past end of file" before that block is written. Blocks done before stay
//   changed, the rest of the file is untouched.
// Other failures of the file raise their RunError in the same way.
void wipeFile(PassFile& file, int64_t length, const std::function<void(int64_t done)>& blockDone);

}  // namespace tailwipe
