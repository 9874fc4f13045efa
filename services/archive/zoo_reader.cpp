// ZOO archives: an archive header with a text line, a 32-bit tag and the offset of the first
// directory entry; the directory entries form a linked list through their `next` offsets, and
// the list ends at an entry whose `next` is 0. Deleted members stay in the list, flagged.
#include <optional>

#include "archive_reader.h"
#include "byte_reader.h"
#include "member_text.h"

namespace kestrun::archive {

namespace {

constexpr uint32_t kTag = 0xFDC4A7DC;
constexpr std::size_t kArchiveHeaderSize = 34;  // the tag and offsets lie in the first 34 bytes
constexpr std::size_t kTagAt = 20;
constexpr std::size_t kStartAt = 24;
constexpr std::size_t kMinusAt = 28;

// Directory entry fields.
constexpr std::size_t kType = 4;
constexpr std::size_t kNext = 6;
constexpr std::size_t kDataAt = 10;
constexpr std::size_t kDate = 14;
constexpr std::size_t kTime = 16;
constexpr std::size_t kCrc = 18;
constexpr std::size_t kOriginal = 20;
constexpr std::size_t kCompressed = 24;
constexpr std::size_t kDeleted = 30;
constexpr std::size_t kShortName = 38;
constexpr std::size_t kShortNameSize = 13;
constexpr std::size_t kFixedEntrySize = 51;
constexpr std::size_t kVarLength = 51;    // type 2: length of the variable part
constexpr std::size_t kVarPart = 56;      // after var_dir_len, tz and dir_crc
constexpr std::size_t kMaxVarPart = 512;  // two names of at most 255 bytes and a few fields

std::string storedPath(const ByteReader& e) {
  std::string name = e.cString(kShortName, kShortNameSize);
  if (e.u8(kType) != 2) return name;
  const std::size_t varLength = e.u16(kVarLength);
  if (varLength < 2 || !e.has(kVarPart, 2)) return name;
  const std::size_t nameLength = e.u8(kVarPart);
  const std::size_t dirLength = e.u8(kVarPart + 1);
  if (2 + nameLength + dirLength > varLength || !e.has(kVarPart + 2, nameLength + dirLength)) return name;
  // Both stored lengths count a terminating 0 byte, when the writer put one.
  if (nameLength > 0) name = e.cString(kVarPart + 2, nameLength);
  std::string dir = e.cString(kVarPart + 2 + nameLength, dirLength);
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (!dir.empty()) {
    if (dir.back() != '/') dir.push_back('/');
    name = dir + name;
  }
  return name;
}

}  // namespace

bool listZoo(Source& source, const MemberSink& sink) {
  const ByteReader header = ByteReader::at(source, 0, kArchiveHeaderSize);
  if (header.size() < kArchiveHeaderSize || header.u32(kTagAt) != kTag) return false;
  const int64_t fileSize = source.size();
  const uint32_t start = header.u32(kStartAt);
  // The archive header keeps the first entry's offset twice, once negated.
  if (static_cast<uint32_t>(start + header.u32(kMinusAt)) != 0) return false;

  // Each next offset must lie beyond the entry that names it, so the walk cannot loop. The list
  // ends with a closing entry; the file ending before it (inside an entry, inside a member's
  // data, or where the next entry should stand) means it was cut. The member cut off is not
  // listed: its sizes and CRC would not be those of the data that is there.
  int64_t pos = start;
  while (pos > 0) {
    if (pos >= fileSize) {
      source.markDamaged();
      break;
    }
    const ByteReader e = ByteReader::at(source, pos, kFixedEntrySize + 5 + kMaxVarPart);
    // The tag, as far as the file holds it.
    bool tagged = e.size() > 0;
    for (std::size_t i = 0; i < 4 && i < e.size(); ++i) tagged = tagged && e.u8(i) == ((kTag >> (8 * i)) & 0xFF);
    if (e.size() < kFixedEntrySize) {
      if (tagged) source.markDamaged();
      break;
    }
    if (!tagged) break;
    const int64_t next = e.u32(kNext);
    if (next == 0) break;  // the closing entry of the list
    if (e.u8(kType) == 2 &&
        (e.size() < kVarPart || (e.u16(kVarLength) <= kMaxVarPart && !e.has(kVarPart, e.u16(kVarLength))))) {
      source.markDamaged();
      break;
    }
    const int64_t dataAt = e.u32(kDataAt);
    if (e.u8(kDeleted) == 0 && (dataAt > fileSize || e.u32(kCompressed) > fileSize - dataAt)) {
      source.markDamaged();
      break;
    }
    if (e.u8(kDeleted) == 0) {
      Member m;
      m.name = storedPath(e);
      setDosStamp(m, e.u16(kDate), e.u16(kTime));
      m.crc = e.u16(kCrc);
      m.uncompressed = e.u32(kOriginal);
      m.compressed = e.u32(kCompressed);
      if (!sink(std::move(m))) break;
    }
    if (next <= pos) break;
    pos = next;
  }
  return true;
}

}  // namespace kestrun::archive
