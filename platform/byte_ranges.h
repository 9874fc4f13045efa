// Runs of bytes of a file, and the host's map of where a file holds data and where holes.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class BinaryFile;

// A run of bytes of a file: from the 0-based offset `begin` up to, not including, `end`.
struct ByteRange {
  int64_t begin;
  int64_t end;
  bool operator==(const ByteRange&) const = default;
};

// `ranges` sorted and joined where they touch or overlap; empty ones are left out.
std::vector<ByteRange> joined(std::vector<ByteRange> ranges);

// The parts of the sorted, joined `ranges` that the sorted, joined `minus` does not cover.
std::vector<ByteRange> without(const std::vector<ByteRange>& ranges, const std::vector<ByteRange>& minus);

// Does a byte of [begin, end) lie in one of the sorted, joined `ranges`?
bool overlaps(const std::vector<ByteRange>& ranges, int64_t begin, int64_t end);

// The disk blocks of `blockSize` bytes that the ranges touch.
int64_t blocksOf(const std::vector<ByteRange>& ranges, int64_t blockSize);

// The runs of the first `length` bytes of the open file `fd` that hold data, as the host keeps
// the file's holes; all of them where the host keeps no map of holes.
std::vector<ByteRange> dataRangesOf(int fd, int64_t length);

// The runs of the first `length` bytes of `file` that hold data.
std::vector<ByteRange> dataRangesOf(const BinaryFile& file, int64_t length);

}  // namespace platform
