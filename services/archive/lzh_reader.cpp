// LZH (LHarc, LHA) archives: a sequence of member headers, each followed by its compressed data,
// ended by a single 0 byte. Header levels 0 and 1 hold the name in the base header and a DOS
// stamp; levels 2 and 3 keep the name in extended headers and hold a Unix time. Level 1 counts
// its extended headers in the "skip size" that stands where the compressed size would be.
#include <limits>
#include <optional>

#include "archive_reader.h"
#include "byte_reader.h"
#include "member_text.h"

namespace kestrun::archive {

namespace {

// A self-extracting stub ahead of the first header is looked through up to this far.
constexpr int64_t kStubScanLimit = 512 * 1024;

// Offsets shared by every header level.
constexpr std::size_t kMethod = 2;
constexpr std::size_t kSizeField = 7;  // compressed size (level 1: skip size)
constexpr std::size_t kOriginal = 11;
constexpr std::size_t kStamp = 15;
constexpr std::size_t kLevel = 20;

// Extended header types.
constexpr uint8_t kExtFileName = 0x01;
constexpr uint8_t kExtDirectory = 0x02;
constexpr uint8_t kExtSizes64 = 0x42;
constexpr uint8_t kExtUtf16FileName = 0x44;
constexpr uint8_t kExtUtf16Directory = 0x45;
constexpr uint8_t kExtUnixTime = 0x54;

bool isMethodId(const ByteReader& h) {
  return h.has(kMethod, 5) && h.u8(2) == '-' && h.u8(3) == 'l' && (h.u8(4) == 'h' || h.u8(4) == 'z') && h.u8(6) == '-';
}

// Path separators of the stored names (backslash, and 0xFF in directory fields) become "/".
std::string withSlashes(std::string text) {
  for (char& c : text)
    if (c == '\\' || static_cast<uint8_t>(c) == 0xFF) c = '/';
  return text;
}

// UTF-16LE name bytes as code page 437 text ("?" for what it cannot show). The unit 0xFFFF
// separates the directories of a UTF-16 directory name.
std::string cp437FromUtf16(std::span<const uint8_t> bytes) {
  std::string text;
  std::u16string units;
  const auto flush = [&] {
    text += utf8ToCp437Lossy(utf16ToUtf8(units));
    units.clear();
  };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0xFFFF) {
      flush();
      text.push_back('/');
    } else {
      units.push_back(unit);
    }
  }
  flush();
  return text;
}

// How much of a member the file holds.
enum class Held {
  kWhole,
  kDataCut,    // the header is whole, its data runs past the file's end
  kHeaderCut,  // the file ends inside the header: the member and `next` are not set
};

struct Entry {
  Member member;
  int64_t next = 0;  // offset of the following header
  Held held = Held::kWhole;
};

Entry cutHeader() {
  Entry entry;
  entry.held = Held::kHeaderCut;
  return entry;
}

// Do the bytes, short of a whole header, start as a header would: a size, a checksum and a
// method id such as "-lh5-"?
bool startsLikeHeader(const ByteReader& h) { return h.size() >= 7 && h.u8(0) != 0 && isMethodId(h); }

// What the extended headers say about a member.
struct Extended {
  std::optional<std::string> fileName, directory;
  std::optional<int64_t> unixTime;
  std::optional<uint64_t> compressed, original;
  int64_t totalSize = 0;  // bytes the extended headers take

  void take(uint8_t type, std::span<const uint8_t> data) {
    const ByteReader field{std::vector<uint8_t>(data.begin(), data.end())};
    switch (type) {
      case kExtFileName:
        if (!fileName) fileName = withSlashes(field.text(0, data.size()));
        break;
      case kExtDirectory: directory = withSlashes(field.text(0, data.size())); break;
      case kExtUtf16FileName: fileName = withSlashes(cp437FromUtf16(data)); break;
      case kExtUtf16Directory: directory = withSlashes(cp437FromUtf16(data)); break;
      case kExtUnixTime:
        if (data.size() >= 4) unixTime = field.u32(0);
        break;
      case kExtSizes64:
        if (data.size() >= 16) {
          compressed = field.u64(0);
          original = field.u64(8);
        }
        break;
      default: break;
    }
  }
};

// Walks extended headers held in `block` from `pos`, the first of size `size`. Each header is a
// type byte, its data and the size of the next one (`sizeWidth` bytes, 2 or 4). A size that is
// too small to hold the next-size field, or reaches past the block, ends the walk.
void walkInBlock(const ByteReader& block, std::size_t pos, uint64_t size, std::size_t sizeWidth, Extended& ext) {
  while (size != 0) {
    if (size < 1 + sizeWidth || !block.has(pos, static_cast<std::size_t>(size))) return;
    const auto length = static_cast<std::size_t>(size);
    ext.take(block.u8(pos), block.bytes(pos + 1, length - 1 - sizeWidth));
    ext.totalSize += static_cast<int64_t>(length);
    size = sizeWidth == 2 ? block.u16(pos + length - 2) : block.u32(pos + length - 4);
    pos += length;
  }
}

// Level 1 keeps its extended headers outside the base header, between it and the data. Sets
// `cut` when the file ends inside them.
bool walkInFile(Source& source, int64_t pos, uint16_t size, Extended& ext, bool& cut) {
  while (size != 0) {
    if (size < 3) return false;
    const ByteReader header = ByteReader::at(source, pos, size);
    if (header.size() < size) {
      cut = true;
      return false;
    }
    ext.take(header.u8(0), header.bytes(1, size - 3u));
    ext.totalSize += size;
    pos += size;
    size = header.u16(static_cast<std::size_t>(size) - 2);
  }
  return true;
}

// A level 0 or 1 base header carries a checksum: the byte sum of everything after its first two.
bool checksumHolds(const ByteReader& h) {
  unsigned sum = 0;
  for (const uint8_t b : h.bytes(2, h.size() - 2)) sum += b;
  return (sum & 0xFF) == h.u8(1);
}

void fillSizes(Member& member, const Extended& ext, uint64_t compressed, uint64_t original) {
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (ext.compressed && *ext.compressed <= kMax && ext.original && *ext.original <= kMax) {
    compressed = *ext.compressed;
    original = *ext.original;
  }
  member.compressed = static_cast<int64_t>(compressed);
  member.uncompressed = static_cast<int64_t>(original);
}

void fillName(Member& member, const Extended& ext, std::string baseName, bool isDirectory) {
  std::string name = std::move(baseName);
  if (ext.fileName) name = *ext.fileName;
  if (ext.directory && !ext.directory->empty()) {
    std::string dir = *ext.directory;
    if (dir.back() != '/') dir.push_back('/');
    name = dir + name;
  }
  if (isDirectory && !name.empty() && name.back() != '/') name.push_back('/');
  member.name = std::move(name);
}

// The header at `pos`, or nothing at the end marker, the file's end or damage. A header that
// the file's end cuts off, or whose data it cuts off, comes back marked so.
std::optional<Entry> readEntry(Source& source, int64_t pos) {
  const int64_t fileSize = source.size();
  if (pos >= fileSize) return std::nullopt;
  const ByteReader lead = ByteReader::at(source, pos, 24);
  if (lead.size() < 22) {
    if (startsLikeHeader(lead)) return cutHeader();
    return std::nullopt;
  }
  if (lead.u8(0) == 0 || !isMethodId(lead)) return std::nullopt;
  const uint8_t level = lead.u8(kLevel);
  const bool isDirectory = lead.u8(5) == 'd';

  Entry entry;
  Member& m = entry.member;
  Extended ext;
  m.crc = 0;
  int64_t dataSize = 0;
  int64_t headerSize = 0;

  if (level == 0 || level == 1) {
    headerSize = static_cast<int64_t>(lead.u8(0)) + 2;
    const ByteReader h = ByteReader::at(source, pos, headerSize);
    if (static_cast<int64_t>(h.size()) < headerSize) return cutHeader();
    if (!checksumHolds(h)) return std::nullopt;
    const std::size_t nameLength = h.u8(21);
    const std::size_t crcAt = 22 + nameLength;
    if (!h.has(crcAt, level == 0 ? 2 : 5)) return std::nullopt;
    std::string baseName = withSlashes(h.text(22, nameLength));
    m.crc = h.u16(crcAt);
    setDosStamp(m, static_cast<uint16_t>(h.u32(kStamp) >> 16), static_cast<uint16_t>(h.u32(kStamp) & 0xFFFF));
    dataSize = h.u32(kSizeField);
    if (level == 1) {
      // The skip size covers the extended headers and the data together.
      bool cut = false;
      if (!walkInFile(source, pos + headerSize, h.u16(h.size() - 2), ext, cut)) {
        if (cut) return cutHeader();
        return std::nullopt;
      }
      dataSize -= ext.totalSize;
      if (dataSize < 0) return std::nullopt;
      if (ext.unixTime) setUnixStamp(m, *ext.unixTime);
    }
    fillSizes(m, ext, static_cast<uint64_t>(dataSize), h.u32(kOriginal));
    fillName(m, ext, std::move(baseName), isDirectory);
    headerSize += ext.totalSize;
  } else if (level == 2 || level == 3) {
    const bool wide = level == 3;
    if (wide && lead.u16(0) != 4) return std::nullopt;
    const ByteReader fixed = ByteReader::at(source, pos, wide ? 32 : 26);
    if (fixed.size() < (wide ? 32u : 26u)) return cutHeader();
    headerSize = wide ? static_cast<int64_t>(fixed.u32(24)) : fixed.u16(0);
    if (headerSize < (wide ? 32 : 26)) return std::nullopt;
    if (headerSize > fileSize - pos) return cutHeader();
    const ByteReader h = ByteReader::at(source, pos, headerSize);
    if (static_cast<int64_t>(h.size()) < headerSize) return std::nullopt;
    walkInBlock(h, wide ? 32 : 26, wide ? h.u32(28) : h.u16(24), wide ? 4 : 2, ext);
    m.crc = h.u16(21);
    setUnixStamp(m, ext.unixTime ? *ext.unixTime : static_cast<int64_t>(h.u32(kStamp)));
    fillSizes(m, ext, h.u32(kSizeField), h.u32(kOriginal));
    fillName(m, ext, {}, isDirectory);
    dataSize = m.compressed;
  } else {
    return std::nullopt;
  }
  if (dataSize > fileSize - pos - headerSize) entry.held = Held::kDataCut;
  entry.next = pos + headerSize + std::min(dataSize, fileSize);
  return entry;
}

// Where the first header is: at the start, or after a self-extracting stub.
// A header that the file's end cuts off counts at the start only; a stub is looked through for
// a header that is whole (its data may be cut off).
std::optional<int64_t> findFirstHeader(Source& source) {
  if (readEntry(source, 0)) return 0;
  const int64_t limit = std::min(source.size(), kStubScanLimit);
  constexpr int64_t kChunk = 64 * 1024;
  for (int64_t base = 0; base < limit; base += kChunk) {
    const ByteReader chunk = ByteReader::at(source, base, kChunk + 8);
    for (std::size_t i = 2; i + 5 <= chunk.size(); ++i) {
      const int64_t start = base + static_cast<int64_t>(i) - 2;
      if (start == 0 || start >= limit) continue;
      if (chunk.u8(i) != '-' || chunk.u8(i + 1) != 'l' || chunk.u8(i + 4) != '-') continue;
      if (auto entry = readEntry(source, start); entry && entry->held != Held::kHeaderCut) return start;
    }
  }
  return std::nullopt;
}

}  // namespace

bool listLzh(Source& source, const MemberSink& sink) {
  const auto first = findFirstHeader(source);
  if (!first) return false;
  int64_t pos = *first;
  // The member that the file's end cuts off is not listed: its sizes and CRC would not be those
  // of the data that is there. An archive may end without its closing 0 byte.
  while (auto entry = readEntry(source, pos)) {
    if (entry->held != Held::kWhole) {
      source.markDamaged();
      break;
    }
    if (!sink(std::move(entry->member))) break;
    if (entry->next <= pos) break;
    pos = entry->next;
  }
  return true;
}

}  // namespace kestrun::archive
