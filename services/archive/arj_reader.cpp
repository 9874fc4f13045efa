// ARJ archives: a main header, then one local header per member with its compressed data, then
// an end header of size 0. Every header starts with 0x60 0xEA and a 16-bit basic-header size, and
// its basic header is guarded by a CRC-32; extended headers follow until one of size 0.
#include <zlib.h>

#include <optional>

#include "archive_reader.h"
#include "byte_reader.h"
#include "member_text.h"

namespace kestrun::archive {

namespace {

constexpr uint8_t kId0 = 0x60;
constexpr uint8_t kId1 = 0xEA;
constexpr std::size_t kMaxBasicHeader = 2600;
constexpr std::size_t kMinFixedPart = 30;  // first_hdr_size of the oldest headers
// A self-extracting stub ahead of the main header is looked through up to this far.
constexpr int64_t kStubScanLimit = 512 * 1024;

constexpr uint8_t kHostUnix = 2;
constexpr uint8_t kTypeBinary = 0;
constexpr uint8_t kTypeText = 1;
constexpr uint8_t kTypeMain = 2;
constexpr uint8_t kTypeDirectory = 3;

// Offsets inside the basic header.
constexpr std::size_t kFixedSize = 0;
constexpr std::size_t kHostOs = 3;
constexpr std::size_t kFileType = 6;
constexpr std::size_t kStamp = 8;
constexpr std::size_t kCompressed = 12;
constexpr std::size_t kOriginal = 16;
constexpr std::size_t kFileCrc = 20;

struct Header {
  bool end = false;     // the end header (basic-header size 0)
  bool cut = false;     // the file ends inside the header: nothing else is set
  bool broken = false;  // an ID and a size, but the basic header fails its CRC: nothing else is set
  ByteReader basic;     // the basic header, CRC checked
  int64_t after = 0;    // the offset just past the header and its extended headers
};

// The header at `offset`, or nothing when the bytes there are no intact ARJ header. A header
// whose start is there but which the file's end cuts off comes back marked `cut`.
std::optional<Header> readHeader(Source& source, int64_t offset) {
  Header cut;
  cut.cut = true;
  const ByteReader lead = ByteReader::at(source, offset, 4);
  if (lead.size() < 4) {
    // One to three bytes left: an ID's start is all that fits.
    if (lead.size() == 0 || lead.u8(0) != kId0 || (lead.size() > 1 && lead.u8(1) != kId1)) return std::nullopt;
    return cut;
  }
  if (lead.u8(0) != kId0 || lead.u8(1) != kId1) return std::nullopt;
  const std::size_t basicSize = lead.u16(2);
  if (basicSize == 0) return Header{true, false, false, {}, offset + 4};
  if (basicSize > kMaxBasicHeader || basicSize < kMinFixedPart) return std::nullopt;

  const ByteReader block = ByteReader::at(source, offset + 4, static_cast<int64_t>(basicSize) + 4);
  if (!block.has(0, basicSize + 4)) return cut;
  const auto basicBytes = block.bytes(0, basicSize);
  const auto crc = crc32(0UL, basicBytes.data(), static_cast<uInt>(basicBytes.size()));
  if (crc != block.u32(basicSize)) {
    Header broken;
    broken.broken = true;
    return broken;
  }
  const std::size_t fixedSize = block.u8(kFixedSize);
  if (fixedSize < kMinFixedPart || fixedSize > basicSize) return std::nullopt;

  Header header;
  header.basic = ByteReader{std::vector<uint8_t>(basicBytes.begin(), basicBytes.end())};
  // Extended headers: a 16-bit size, that many bytes and a CRC-32 each, until a size of 0.
  // Every step moves on by at least two bytes, and a size past the file's end stops the walk.
  int64_t pos = offset + 4 + static_cast<int64_t>(basicSize) + 4;
  const int64_t fileSize = source.size();
  for (;;) {
    const ByteReader sizeField = ByteReader::at(source, pos, 2);
    if (sizeField.size() < 2) return cut;
    const uint16_t extSize = sizeField.u16(0);
    pos += 2;
    if (extSize == 0) break;
    pos += extSize + 4;
    if (pos > fileSize) return cut;
  }
  header.after = pos;
  return header;
}

// The main header: at the start, or after a self-extracting stub.
std::optional<Header> findMainHeader(Source& source) {
  const auto isMain = [](const std::optional<Header>& h) {
    return h && !h->end && !h->cut && !h->broken && h->basic.u8(kFileType) == kTypeMain;
  };
  if (auto first = readHeader(source, 0); isMain(first)) return first;
  const int64_t limit = std::min(source.size(), kStubScanLimit);
  constexpr int64_t kChunk = 64 * 1024;
  for (int64_t base = 0; base < limit; base += kChunk) {
    const ByteReader chunk = ByteReader::at(source, base, kChunk + 1);
    for (std::size_t i = 0; i + 1 < chunk.size(); ++i) {
      const int64_t offset = base + static_cast<int64_t>(i);
      if (offset == 0 || offset >= limit) continue;
      if (chunk.u8(i) != kId0 || chunk.u8(i + 1) != kId1) continue;
      if (auto found = readHeader(source, offset); isMain(found)) return found;
    }
  }
  return std::nullopt;
}

Member memberOf(const ByteReader& basic) {
  Member member;
  const std::size_t fixedSize = basic.u8(kFixedSize);
  member.name = basic.cString(fixedSize, basic.size());
  for (char& c : member.name)
    if (c == '\\') c = '/';
  if (basic.u8(kFileType) == kTypeDirectory && !member.name.empty() && member.name.back() != '/')
    member.name.push_back('/');
  const uint32_t stamp = basic.u32(kStamp);
  if (basic.u8(kHostOs) == kHostUnix) setUnixStamp(member, static_cast<int64_t>(stamp));
  else setDosStamp(member, static_cast<uint16_t>(stamp >> 16), static_cast<uint16_t>(stamp & 0xFFFF));
  member.crc = basic.u32(kFileCrc);
  member.compressed = basic.u32(kCompressed);
  member.uncompressed = basic.u32(kOriginal);
  return member;
}

}  // namespace

bool listArj(Source& source, const MemberSink& sink) {
  const auto mainHeader = findMainHeader(source);
  if (!mainHeader) {
    // An ARJ header at the start that is cut off or fails its CRC: an ARJ archive, damaged.
    const auto first = readHeader(source, 0);
    if (!first || (!first->cut && !first->broken)) return false;
    source.markDamaged();
    return true;
  }
  const int64_t fileSize = source.size();
  int64_t pos = mainHeader->after;
  // Every archive closes with the end header; the file ending before it (inside a header,
  // inside a member's data, or between two members) means it was cut. The member cut off is
  // not listed: its sizes and CRC would not be those of the data that is there.
  for (;;) {
    if (pos >= fileSize) {
      source.markDamaged();
      break;
    }
    const auto header = readHeader(source, pos);
    if (header && header->end) break;
    // Where the next header must stand: no header, one that fails its CRC, one cut off.
    if (!header || header->cut || header->broken) {
      source.markDamaged();
      break;
    }
    const uint8_t type = header->basic.u8(kFileType);
    const int64_t compressed = header->basic.u32(kCompressed);
    if (compressed > fileSize - header->after) {
      source.markDamaged();
      break;
    }
    if (type == kTypeBinary || type == kTypeText || type == kTypeDirectory) {
      if (!sink(memberOf(header->basic))) break;
    }
    // Volume and chapter labels carry no data worth listing; they are passed over like members.
    pos = header->after + compressed;
  }
  return true;
}

}  // namespace kestrun::archive
