// Buffered access to a Source for the readers: a window of the archive is kept in memory and
// moved as the reader walks on, so a structure is read with one call and no stored length can
// make the reader allocate more than the bytes it asks to look at.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archive_reader.h"

namespace kestrun::archive {

class ByteWindow {
 public:
  explicit ByteWindow(Source& source, std::size_t chunk = 64 * 1024)
      : source_(source), size_(source.size()), chunk_(chunk) {}

  int64_t size() const { return size_; }

  // The `length` bytes at `offset`, or an empty span when they do not all lie in the archive.
  std::span<const uint8_t> get(int64_t offset, std::size_t length) {
    if (offset < 0 || offset > size_ || static_cast<uint64_t>(size_ - offset) < length) return {};
    if (offset < start_ || offset + static_cast<int64_t>(length) > start_ + static_cast<int64_t>(data_.size())) {
      const std::size_t want = std::max(length, chunk_);
      const auto available = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(want), size_ - offset));
      data_.resize(available);
      const std::size_t got = source_.readAt(offset, data_);
      data_.resize(got);
      start_ = offset;
      if (got < length) return {};
    }
    return std::span<const uint8_t>(data_).subspan(static_cast<std::size_t>(offset - start_), length);
  }

 private:
  Source& source_;
  int64_t size_;
  std::size_t chunk_;
  int64_t start_ = 0;
  std::vector<uint8_t> data_;
};

// Little-endian fields of a byte span; the caller has checked the span's length.
inline uint16_t le16(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t le32(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
inline uint64_t le64(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint64_t>(le32(b, at)) | (static_cast<uint64_t>(le32(b, at + 4)) << 32);
}

}  // namespace kestrun::archive
