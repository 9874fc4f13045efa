// Bounds-checked little-endian access to the bytes of an archive, and the conversions of stored
// stamps and names into a Member, shared by the readers of the older DOS archive formats.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive_reader.h"
#include "cp437.h"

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
  bool has(std::size_t pos, std::size_t count) const {
    return pos <= bytes_.size() && count <= bytes_.size() - pos;
  }
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<const uint8_t> bytes(std::size_t pos, std::size_t count) const {
    if (!has(pos, count)) return {};
    return std::span<const uint8_t>(bytes_).subspan(pos, count);
  }

  uint8_t u8(std::size_t pos) const { return pos < bytes_.size() ? bytes_[pos] : uint8_t{0}; }
  uint16_t u16(std::size_t pos) const {
    return static_cast<uint16_t>(u8(pos) | (u8(pos + 1) << 8));
  }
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
    for (std::size_t i = pos; i < bytes_.size() && i - pos < count; ++i)
      result.push_back(static_cast<char>(bytes_[i]));
    return result;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// An MS-DOS date and time word pair as the member's stamp (stored in local time already).
inline void setDosStamp(Member& member, uint16_t date, uint16_t time) {
  member.year = static_cast<int16_t>(1980 + (date >> 9));
  member.month = static_cast<int16_t>((date >> 5) & 0x0F);
  member.day = static_cast<int16_t>(date & 0x1F);
  member.hour = static_cast<int16_t>(time >> 11);
  member.minute = static_cast<int16_t>((time >> 5) & 0x3F);
  member.second = static_cast<int16_t>((time & 0x1F) * 2);
}

// A Unix time as the member's stamp in local time; a value the C library cannot convert leaves
// the stamp at zero.
inline void setUnixStamp(Member& member, int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return;
  const int year = local.tm_year + 1900;
  if (year < 0 || year > 9999) return;
  member.year = static_cast<int16_t>(year);
  member.month = static_cast<int16_t>(local.tm_mon + 1);
  member.day = static_cast<int16_t>(local.tm_mday);
  member.hour = static_cast<int16_t>(local.tm_hour);
  member.minute = static_cast<int16_t>(local.tm_min);
  member.second = static_cast<int16_t>(local.tm_sec);
}

// Unicode text as a code page 437 name; a character without a code page 437 form becomes "?".
inline std::string cp437Name(std::u32string_view text) {
  std::string name;
  for (const char32_t c : text) {
    const auto byte = platform::unicodeToCp437(c);
    name.push_back(byte && *byte != 0 ? static_cast<char>(*byte) : '?');
  }
  return name;
}

// UTF-16LE bytes (unpaired surrogates become U+FFFD) as a code page 437 name.
inline std::string cp437NameFromUtf16(std::span<const uint8_t> bytes) {
  std::u32string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t unit = static_cast<char32_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      const auto low = static_cast<char32_t>(bytes[i + 2] | (bytes[i + 3] << 8));
      if (low >= 0xDC00 && low < 0xE000) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        unit = 0xFFFD;
      }
    } else if (unit >= 0xD800 && unit < 0xE000) {
      unit = 0xFFFD;
    }
    text.push_back(unit);
  }
  return cp437Name(text);
}

}  // namespace kestrun::archive
