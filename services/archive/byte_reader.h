// Bounds-checked little-endian access to a block of archive bytes, for the readers of the older
// DOS archive formats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive_reader.h"

namespace kestrun::archive {

// A block of archive bytes with little-endian field access. Reading outside the block gives 0, so
// a damaged header can never make a read stray; callers check has() before trusting a field.
class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Reads up to `count` bytes at `offset`. The block is shorter when the file ends first; the
  // count is clamped to what the file holds, so a claimed length never allocates beyond that.
  static ByteReader at(Source& source, int64_t offset, int64_t count) {
    const int64_t fileSize = source.size();
    if (offset < 0 || count <= 0 || offset >= fileSize) return ByteReader{};
    const int64_t wanted = std::min(count, fileSize - offset);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(wanted));
    const std::size_t got = source.readAt(offset, bytes);
    bytes.resize(std::min(got, bytes.size()));
    return ByteReader{std::move(bytes)};
  }

  std::size_t size() const { return bytes_.size(); }
  bool has(std::size_t pos, std::size_t count) const { return pos <= bytes_.size() && count <= bytes_.size() - pos; }
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<const uint8_t> bytes(std::size_t pos, std::size_t count) const {
    if (!has(pos, count)) return {};
    return std::span<const uint8_t>(bytes_).subspan(pos, count);
  }

  uint8_t u8(std::size_t pos) const { return pos < bytes_.size() ? bytes_[pos] : uint8_t{0}; }
  uint16_t u16(std::size_t pos) const { return static_cast<uint16_t>(u8(pos) | (u8(pos + 1) << 8)); }
  uint32_t u32(std::size_t pos) const {
    return static_cast<uint32_t>(u16(pos)) | (static_cast<uint32_t>(u16(pos + 2)) << 16);
  }
  uint64_t u64(std::size_t pos) const {
    return static_cast<uint64_t>(u32(pos)) | (static_cast<uint64_t>(u32(pos + 4)) << 32);
  }

  // The text from `pos` up to the first 0 byte, at most `maxLength` bytes, never past the block.
  std::string cString(std::size_t pos, std::size_t maxLength) const {
    std::string text;
    for (std::size_t i = pos; i < bytes_.size() && i - pos < maxLength && bytes_[i] != 0; ++i)
      text.push_back(static_cast<char>(bytes_[i]));
    return text;
  }
  // Exactly the bytes [pos, pos + count) as text (cut at the block's end).
  std::string text(std::size_t pos, std::size_t count) const {
    std::string result;
    for (std::size_t i = pos; i < bytes_.size() && i - pos < count; ++i) result.push_back(static_cast<char>(bytes_[i]));
    return result;
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace kestrun::archive
