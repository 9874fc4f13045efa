// ARC and PAK archives: each member is a header starting with the marker byte 0x1A and a method
// byte, followed by its compressed data; method 0 ends the archive. Method 1 (the oldest stored
// form) has a short header without the original size.
#include <optional>

#include "archive_reader.h"
#include "byte_reader.h"
#include "member_text.h"

namespace kestrun::archive {

namespace {

constexpr uint8_t kMarker = 0x1A;
constexpr uint8_t kEnd = 0;
constexpr uint8_t kOldStored = 1;
constexpr uint8_t kLastMethod = 11;  // 2-9 ARC methods, 10 crushed and 11 distilled of PAK
constexpr std::size_t kNameField = 13;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kOldHeaderSize = 25;

// A stored name: up to 12 characters, 0-terminated in its 13-byte field, no control characters.
bool plausibleName(const ByteReader& h) {
  std::size_t length = 0;
  while (length < kNameField && h.u8(2 + length) != 0) {
    if (h.u8(2 + length) < 0x20) return false;
    ++length;
  }
  return length > 0 && length < kNameField;
}

struct Entry {
  Member member;
  int64_t next = 0;
  // The file ends inside the header (nothing else is set) or inside the member's data.
  bool cut = false;
};

// The member header at `pos`; nothing at the end marker, the file's end or damage.
std::optional<Entry> readEntry(Source& source, int64_t pos) {
  const ByteReader h = ByteReader::at(source, pos, kHeaderSize);
  if (h.size() < 2 || h.u8(0) != kMarker) return std::nullopt;
  const uint8_t method = h.u8(1);
  if (method == kEnd || method > kLastMethod) return std::nullopt;
  const std::size_t headerSize = method == kOldStored ? kOldHeaderSize : kHeaderSize;
  if (h.size() < headerSize) {
    Entry cut;
    cut.cut = true;
    return cut;
  }
  if (!plausibleName(h)) return std::nullopt;

  Entry entry;
  Member& m = entry.member;
  m.name = h.cString(2, kNameField);
  m.compressed = h.u32(15);
  setDosStamp(m, h.u16(19), h.u16(21));
  m.crc = h.u16(23);
  m.uncompressed = method == kOldStored ? m.compressed : h.u32(25);
  entry.cut = m.compressed > source.size() - pos - static_cast<int64_t>(headerSize);
  entry.next = pos + static_cast<int64_t>(headerSize) + std::min(m.compressed, source.size());
  return entry;
}

}  // namespace

bool listArc(Source& source, const MemberSink& sink) {
  const ByteReader lead = ByteReader::at(source, 0, 2);
  // A bare end marker is an archive with no members.
  if (source.size() == 2 && lead.u8(0) == kMarker && lead.u8(1) == kEnd) return true;
  auto entry = readEntry(source, 0);
  // A marker and a method byte alone are too little to call the file an ARC.
  if (!entry || (entry->cut && entry->member.name.empty())) return false;
  int64_t pos = 0;
  // The member that the file's end cuts off (its header or its data) ends the listing as
  // damaged; it is not listed, its sizes and CRC would not be those of the data that is there.
  while (entry) {
    if (entry->cut) {
      source.markDamaged();
      break;
    }
    const int64_t next = entry->next;
    if (!sink(std::move(entry->member))) break;
    pos = next;
    entry = readEntry(source, pos);
  }
  return true;
}

}  // namespace kestrun::archive
