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
// The blocks read, and written back, at once: 64 KiB (with larger batches the copies out of the
// page cache were measured slower).
inline constexpr int64_t kBatchBlocks = 4;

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
// - The blocks go in batches of kBatchBlocks: the data of a batch is read at once, and written
//   back from its first to its last marker, one range for each run of data the batch holds; a
//   batch without markers is not written at all, and the holes of a sparse file are neither read
//   nor written, so they stay holes.
// - The file is never written past its current end: its length is asked once a batch, after the
//   batch was read, and only the blocks that still lie wholly inside it are written back. When it
//   has become shorter than the batch just read (another process cut it), or a read comes back
//   short, those blocks are done and the pass then stops with RunError 62 "Input past end of
//   file"; the rest of the file is untouched.
// - A write that fails is tried again block by block, so that the blocks before the failing one
//   count as done; its RunError then ends the pass. Other failures of the file raise their
//   RunError in the same way.
void wipeFile(PassFile& file, int64_t length, const std::function<void(int64_t done)>& blockDone);

}  // namespace tailwipe
