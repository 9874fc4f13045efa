// 7z: the signature header points at the archive header at the end of the file. That header may
// itself be packed (LZMA or LZMA2, undone with liblzma) or encrypted (then nothing can be
// listed). Members are given out straight from the header bytes, one per file record, so the
// listing holds no table of its own per file.
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <optional>
#include <vector>

#include "archive_reader.h"
#include "byte_window.h"
#include "member_text.h"

namespace kestrun::archive {
namespace {

// Damage found in a header: the listing ends with what it gave so far.
struct Malformed {};

enum Property : uint64_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kName = 0x11,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
};

constexpr std::array<uint8_t, 6> kSignature = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::size_t kMaxDecodedHeader = 256u << 20;
constexpr uint64_t kMaxPackingRatio = 8192;
constexpr uint64_t kHeaderSlack = 64u << 10;

class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  std::size_t remaining() const { return data_.size() - at_; }
  uint8_t byte() {
    if (at_ >= data_.size()) throw Malformed{};
    return data_[at_++];
  }
  std::span<const uint8_t> bytes(uint64_t count) {
    if (count > remaining()) throw Malformed{};
    auto out = data_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return out;
  }
  uint32_t u32() {
    auto b = bytes(4);
    return le32(b, 0);
  }
  uint64_t u64() {
    auto b = bytes(8);
    return le64(b, 0);
  }
  // The 7z variable-length number: the leading one bits of the first byte count the extra bytes.
  uint64_t number() {
    const uint8_t first = byte();
    uint8_t mask = 0x80;
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        const uint64_t high = first & (mask - 1u);
        return value | (high << (8 * i));
      }
      value |= static_cast<uint64_t>(byte()) << (8 * i);
      mask = static_cast<uint8_t>(mask >> 1);
    }
    return value;
  }
  // A count that must not exceed what the remaining bytes could describe.
  uint64_t count(uint64_t perItemBytesAtLeast = 1) {
    const uint64_t value = number();
    if (value > remaining() / perItemBytesAtLeast + 8) throw Malformed{};
    return value;
  }

 private:
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

class BitVector {
 public:
  BitVector() = default;
  BitVector(std::span<const uint8_t> bits, uint64_t count) : bits_(bits), count_(count) {}
  static BitVector read(Cursor& cursor, uint64_t count) { return BitVector(cursor.bytes((count + 7) / 8), count); }
  static BitVector allOrRead(Cursor& cursor, uint64_t count) {
    if (cursor.byte() != 0) return allSet(count);
    return read(cursor, count);
  }
  static BitVector allSet(uint64_t count) {
    BitVector v;
    v.all_ = true;
    v.count_ = count;
    return v;
  }
  bool present() const { return all_ || !bits_.empty(); }
  bool operator[](uint64_t i) const {
    if (i >= count_) return false;
    if (all_) return true;
    return ((bits_[static_cast<std::size_t>(i / 8)] >> (7 - i % 8)) & 1) != 0;
  }
  uint64_t ones() const {
    if (all_) return count_;
    uint64_t n = 0;
    const uint64_t whole = count_ / 8;
    for (uint64_t i = 0; i < whole; ++i) n += static_cast<uint64_t>(std::popcount(bits_[static_cast<std::size_t>(i)]));
    for (uint64_t i = whole * 8; i < count_; ++i) n += (*this)[i] ? 1u : 0u;
    return n;
  }

 private:
  std::span<const uint8_t> bits_;
  uint64_t count_ = 0;
  bool all_ = false;
};

struct Coder {
  std::span<const uint8_t> id;
  uint64_t inStreams = 1, outStreams = 1;
  std::span<const uint8_t> properties;
};

// A folder as the listing needs it: a few numbers, so that a header of millions of folders
// costs little more than it takes itself. (Only the encoded header's single folder needs its
// coders, which StreamsInfo keeps for the first folder.)
struct Folder {
  uint64_t packedStreams = 1;
  uint64_t unpackSizeValue = 0;
  std::optional<uint32_t> crc;
  uint64_t substreams = 1;
  uint16_t totalOut = 1;    // the coders' output streams
  uint16_t unboundOut = 0;  // the one no bind pair consumes: the folder's output

  uint64_t unpackSize() const { return unpackSizeValue; }
};

struct Substream {
  uint64_t size = 0;
  uint32_t crc = 0;
  int64_t packed = 0;  // on the first stream of a folder, the folder's packed size; 0 on the others
};

// No listing keeps more than two million members, so a header's streams past this many are
// never shown: they are read past, not kept. A header stating more folders than this is damage.
constexpr uint64_t kMaxStreams = uint64_t{1} << 21;

struct StreamsInfo {
  uint64_t packPosition = 0;
  std::vector<uint64_t> packSizes;
  std::vector<Folder> folders;
  std::vector<Coder> firstFolderCoders;
  std::vector<Substream> substreams;
};

std::vector<std::optional<uint32_t>> readDigests(Cursor& cursor, uint64_t count) {
  const BitVector defined = BitVector::allOrRead(cursor, count);
  std::vector<std::optional<uint32_t>> digests;
  for (uint64_t i = 0; i < count; ++i) {
    const std::optional<uint32_t> digest = defined[i] ? std::optional<uint32_t>(cursor.u32()) : std::nullopt;
    if (i < kMaxStreams) digests.push_back(digest);
  }
  return digests;
}

void readPackInfo(Cursor& cursor, StreamsInfo& info) {
  info.packPosition = cursor.number();
  const uint64_t count = cursor.count();
  for (;;) {
    const uint64_t id = cursor.number();
    if (id == kEnd) break;
    if (id == kSize) {
      for (uint64_t i = 0; i < count; ++i) {
        const uint64_t size = cursor.number();
        if (i < kMaxStreams) info.packSizes.push_back(size);
      }
    } else if (id == kCrc) {
      readDigests(cursor, count);
    } else {
      cursor.bytes(cursor.number());
    }
  }
  info.packSizes.resize(static_cast<std::size_t>(std::min(count, kMaxStreams)), 0);
}

Folder readFolder(Cursor& cursor, std::vector<Coder>* coders) {
  Folder folder;
  const uint64_t coderCount = cursor.number();
  if (coderCount == 0 || coderCount > 64) throw Malformed{};
  uint64_t totalIn = 0, totalOut = 0;
  for (uint64_t i = 0; i < coderCount; ++i) {
    const uint8_t flags = cursor.byte();
    Coder coder;
    coder.id = cursor.bytes(flags & 0x0Fu);
    if ((flags & 0x10) != 0) {
      coder.inStreams = cursor.number();
      coder.outStreams = cursor.number();
      if (coder.inStreams > 64 || coder.outStreams > 64) throw Malformed{};
    }
    if ((flags & 0x20) != 0) coder.properties = cursor.bytes(cursor.number());
    if ((flags & 0x80) != 0) throw Malformed{};  // alternative methods: never written
    totalIn += coder.inStreams;
    totalOut += coder.outStreams;
    if (coders != nullptr) coders->push_back(coder);
  }
  if (totalOut == 0) throw Malformed{};
  // Outputs 0..totalOut-1 (at most 64 x 64); bind pairs consume all but one of them.
  std::vector<bool> bound(static_cast<std::size_t>(totalOut), false);
  const uint64_t bindPairs = totalOut - 1;
  for (uint64_t i = 0; i < bindPairs; ++i) {
    cursor.number();  // the input it feeds
    const uint64_t out = cursor.number();
    if (out < totalOut) bound[static_cast<std::size_t>(out)] = true;
  }
  if (totalIn < bindPairs) throw Malformed{};
  folder.packedStreams = totalIn - bindPairs;
  if (folder.packedStreams > 1) {
    for (uint64_t i = 0; i < folder.packedStreams; ++i) cursor.number();
  }
  folder.totalOut = static_cast<uint16_t>(totalOut);
  folder.unboundOut = static_cast<uint16_t>(totalOut - 1);
  for (uint64_t out = 0; out < totalOut; ++out) {
    if (!bound[static_cast<std::size_t>(out)]) {
      folder.unboundOut = static_cast<uint16_t>(out);
      break;
    }
  }
  return folder;
}

void readUnpackInfo(Cursor& cursor, StreamsInfo& info) {
  if (cursor.number() != kFolder) throw Malformed{};
  const uint64_t count = cursor.count(2);
  if (cursor.byte() != 0) throw Malformed{};  // folders kept elsewhere: never written
  if (count > kMaxStreams) throw Malformed{};
  for (uint64_t i = 0; i < count; ++i) {
    info.folders.push_back(readFolder(cursor, i == 0 ? &info.firstFolderCoders : nullptr));
  }
  if (cursor.number() != kCodersUnpackSize) throw Malformed{};
  for (auto& folder : info.folders) {
    for (uint16_t out = 0; out < folder.totalOut; ++out) {
      const uint64_t size = cursor.number();
      if (out == folder.unboundOut) folder.unpackSizeValue = size;
    }
  }
  for (;;) {
    const uint64_t id = cursor.number();
    if (id == kEnd) break;
    if (id == kCrc) {
      auto digests = readDigests(cursor, info.folders.size());
      for (std::size_t i = 0; i < info.folders.size(); ++i) info.folders[i].crc = digests[i];
    } else {
      cursor.bytes(cursor.number());
    }
  }
}

void readSubStreamsInfo(Cursor& cursor, StreamsInfo& info) {
  uint64_t id = cursor.number();
  if (id == kNumUnpackStream) {
    for (auto& folder : info.folders) folder.substreams = cursor.count();
    id = cursor.number();
  }
  std::vector<uint64_t> sizes;
  for (const auto& folder : info.folders) {
    if (folder.substreams == 0) continue;
    uint64_t sum = 0;
    if (id == kSize) {
      for (uint64_t j = 1; j < folder.substreams; ++j) {
        const uint64_t size = cursor.number();
        if (sizes.size() < kMaxStreams) sizes.push_back(size);
        sum += size;
        if (sum < size) throw Malformed{};
      }
    } else if (folder.substreams > 1) {
      throw Malformed{};
    }
    if (sum > folder.unpackSize()) throw Malformed{};
    if (sizes.size() < kMaxStreams) sizes.push_back(folder.unpackSize() - sum);
  }
  if (id == kSize) id = cursor.number();

  uint64_t unknownCrcs = 0;
  for (const auto& folder : info.folders) {
    if (!(folder.substreams == 1 && folder.crc)) unknownCrcs += folder.substreams;
  }
  std::vector<std::optional<uint32_t>> digests;
  while (id != kEnd) {
    if (id == kCrc) digests = readDigests(cursor, unknownCrcs);
    else cursor.bytes(cursor.number());
    id = cursor.number();
  }
  std::size_t sizeIndex = 0, digestIndex = 0;
  for (const auto& folder : info.folders) {
    const bool ownCrc = folder.substreams == 1 && folder.crc;
    for (uint64_t j = 0; j < folder.substreams; ++j) {
      Substream stream;
      stream.size = sizeIndex < sizes.size() ? sizes[sizeIndex] : 0;
      ++sizeIndex;
      if (ownCrc) {
        stream.crc = *folder.crc;
      } else {
        if (digestIndex < digests.size() && digests[digestIndex]) stream.crc = *digests[digestIndex];
        ++digestIndex;
      }
      info.substreams.push_back(stream);
      if (info.substreams.size() >= kMaxStreams) return;
    }
  }
}

void assignPackedSizes(StreamsInfo& info) {
  std::size_t pack = 0, stream = 0;
  for (const auto& folder : info.folders) {
    uint64_t packed = 0;
    for (uint64_t k = 0; k < folder.packedStreams && pack < info.packSizes.size(); ++k)
      packed += info.packSizes[pack++];
    if (folder.substreams > 0 && stream < info.substreams.size()) {
      info.substreams[stream].packed = static_cast<int64_t>(std::min<uint64_t>(packed, INT64_MAX));
    }
    stream += static_cast<std::size_t>(folder.substreams);
  }
}

StreamsInfo readStreamsInfo(Cursor& cursor) {
  StreamsInfo info;
  bool haveSubStreams = false;
  for (;;) {
    const uint64_t id = cursor.number();
    if (id == kEnd) break;
    if (id == kPackInfo) readPackInfo(cursor, info);
    else if (id == kUnpackInfo) readUnpackInfo(cursor, info);
    else if (id == kSubStreamsInfo) {
      readSubStreamsInfo(cursor, info);
      haveSubStreams = true;
    } else throw Malformed{};
  }
  if (!haveSubStreams) {
    for (const auto& folder : info.folders) info.substreams.push_back({folder.unpackSize(), folder.crc.value_or(0), 0});
  }
  assignPackedSizes(info);
  return info;
}

bool isMethod(const Coder& coder, std::initializer_list<uint8_t> id) {
  return coder.id.size() == id.size() && std::equal(id.begin(), id.end(), coder.id.begin());
}

// 7zAES, the method of a header packed with a password (7z a -mhe=on -p...).
bool isEncryption(const Coder& coder) { return isMethod(coder, {0x06, 0xF1, 0x07, 0x01}); }

// Undoes the packing of an encoded header. nullopt when it cannot be read (encrypted, or a
// method the header is never packed with), and the listing then ends with nothing.
std::optional<std::vector<uint8_t>> decodeHeader(ByteWindow& window, const StreamsInfo& info) {
  if (info.folders.size() != 1 || info.packSizes.empty()) return std::nullopt;
  const Folder& folder = info.folders.front();
  if (info.firstFolderCoders.size() != 1) return std::nullopt;
  const Coder& coder = info.firstFolderCoders.front();
  const uint64_t unpackSize = folder.unpackSize();
  if (unpackSize > kMaxDecodedHeader) return std::nullopt;
  const uint64_t packStart = 32 + info.packPosition;
  const uint64_t packSize = info.packSizes.front();
  if (packStart > static_cast<uint64_t>(window.size()) || packSize > static_cast<uint64_t>(window.size()) - packStart) {
    return std::nullopt;
  }
  // LZMA gives at most a few thousand bytes for one byte of input (long repeats at the best
  // odds its models reach): an unpacked size beyond that is not in the file, and is not
  // allowed to size the decoder's dictionary.
  if (!isMethod(coder, {0x00}) && unpackSize > packSize * kMaxPackingRatio + kHeaderSlack) return std::nullopt;
  std::vector<uint8_t> out;
  if (isMethod(coder, {0x00})) {
    if (packSize < unpackSize) return std::nullopt;
    auto bytes = window.get(static_cast<int64_t>(packStart), static_cast<std::size_t>(unpackSize));
    if (bytes.empty() && unpackSize > 0) return std::nullopt;
    out.assign(bytes.begin(), bytes.end());
  } else {
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (isMethod(coder, {0x03, 0x01, 0x01})) filters[0].id = LZMA_FILTER_LZMA1;
    else if (isMethod(coder, {0x21})) filters[0].id = LZMA_FILTER_LZMA2;
    else return std::nullopt;  // AES (06 F1 07 01) and anything else
    if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) != LZMA_OK) {
      return std::nullopt;
    }
    // The decoder allocates its whole dictionary up front, at the size the properties state. No
    // match can reach further back than the header's own unpacked bytes, so a larger dictionary
    // is cut to that size (and never below the smallest the decoder takes).
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    options->dict_size = static_cast<uint32_t>(
        std::min<uint64_t>(options->dict_size, std::max<uint64_t>(unpackSize, LZMA_DICT_SIZE_MIN)));
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret started = lzma_raw_decoder(&stream, filters);
    std::free(filters[0].options);
    if (started != LZMA_OK) {
      lzma_end(&stream);
      return std::nullopt;
    }
    uint64_t consumed = 0;
    std::vector<uint8_t> input;
    bool failed = false;
    while (out.size() < unpackSize) {
      if (stream.avail_in == 0 && consumed < packSize) {
        const auto chunk = static_cast<std::size_t>(std::min<uint64_t>(packSize - consumed, 1u << 16));
        auto bytes = window.get(static_cast<int64_t>(packStart + consumed), chunk);
        if (bytes.empty()) {
          failed = true;
          break;
        }
        input.assign(bytes.begin(), bytes.end());
        consumed += chunk;
        stream.next_in = input.data();
        stream.avail_in = input.size();
      }
      // The output grows with what the stream really gives, never to a stated size at once.
      const std::size_t have = out.size();
      const auto grow = static_cast<std::size_t>(std::min<uint64_t>(unpackSize - have, 1u << 20));
      out.resize(have + grow);
      stream.next_out = out.data() + have;
      stream.avail_out = grow;
      const lzma_ret result = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
      out.resize(have + grow - stream.avail_out);
      if (result == LZMA_STREAM_END) break;
      if (result != LZMA_OK || (stream.avail_in == 0 && consumed >= packSize && out.size() == have)) {
        failed = true;
        break;
      }
    }
    lzma_end(&stream);
    if (failed || out.size() != unpackSize) return std::nullopt;
  }
  if (folder.crc && static_cast<uint32_t>(::crc32(0, out.data(), static_cast<uInt>(out.size()))) != *folder.crc) {
    return std::nullopt;
  }
  return out;
}

void listFiles(Cursor& cursor, const StreamsInfo& streams, const MemberSink& sink) {
  const uint64_t fileCount = cursor.number();
  if (fileCount > cursor.remaining() * 8 + 8) throw Malformed{};
  BitVector emptyStream, emptyFile, mtimeDefined, attributeDefined;
  std::span<const uint8_t> names, mtimes, attributes;
  uint64_t emptyStreams = 0;
  for (;;) {
    const uint64_t type = cursor.number();
    if (type == kEnd) break;
    Cursor property(cursor.bytes(cursor.number()));
    switch (type) {
      case kEmptyStream:
        emptyStream = BitVector::read(property, fileCount);
        emptyStreams = emptyStream.ones();
        break;
      case kEmptyFile: emptyFile = BitVector::read(property, emptyStreams); break;
      case kName:
        if (property.byte() == 0) names = property.bytes(property.remaining());
        break;
      case kMTime:
        mtimeDefined = BitVector::allOrRead(property, fileCount);
        if (property.byte() == 0) mtimes = property.bytes(property.remaining());
        break;
      case kWinAttributes:
        attributeDefined = BitVector::allOrRead(property, fileCount);
        if (property.byte() == 0) attributes = property.bytes(property.remaining());
        break;
      default: break;
    }
  }
  // Every member has a name of at least one character and its terminator in the names (4
  // bytes); an archive without names holds a single stream read from a pipe, or one member per
  // stream. A count beyond that is damage: the members whose names are there are listed (none
  // when there are no names).
  const bool haveNames = !names.empty();
  const uint64_t backed = haveNames ? names.size() / 4 : std::max<uint64_t>(1, streams.substreams.size());
  const bool countDamaged = fileCount > backed;
  Cursor nameCursor(names), mtimeCursor(mtimes), attributeCursor(attributes);
  std::size_t stream = 0;
  uint64_t emptyIndex = 0;
  // One member's record and name buffer serve every member in turn, and the local time of the
  // last stamp is kept: members mostly share a stamp with the one before.
  Member member;
  std::u16string wide;
  Member lastStamp;
  uint64_t lastSeconds = 0;
  bool haveLastStamp = false;
  for (uint64_t i = 0; i < fileCount; ++i) {
    member.name.clear();
    member.month = member.day = member.year = member.hour = member.minute = member.second = 0;
    member.crc = 0;
    member.uncompressed = member.compressed = 0;
    member.unknown = 0;
    // The name's UTF-16 units up to its terminator, read in place.
    const std::size_t units = nameCursor.remaining() / 2;
    const uint8_t* at = nameCursor.bytes(0).data();
    std::size_t length = 0;
    bool ascii = true;
    while (length < units) {
      const auto c = static_cast<char16_t>(at[2 * length] | (at[2 * length + 1] << 8));
      if (c == 0) break;
      ascii = ascii && c >= 0x20 && c < 0x7F;
      ++length;
    }
    const bool terminated = length < units;
    nameCursor.bytes(2 * (terminated ? length + 1 : length));
    if (countDamaged && !terminated) throw Malformed{};  // the names ran out before the stated count
    if (ascii) {
      // Printable ASCII is the same in code page 437.
      member.name.resize(length);
      for (std::size_t k = 0; k < length; ++k) member.name[k] = static_cast<char>(at[2 * k]);
    } else {
      wide.resize(length);
      for (std::size_t k = 0; k < length; ++k) wide[k] = static_cast<char16_t>(at[2 * k] | (at[2 * k + 1] << 8));
      member.name = utf16ToCp437Lossy(wide);
    }
    if (mtimeDefined[i] && mtimeCursor.remaining() >= 8) {
      const uint64_t filetime = mtimeCursor.u64();
      if (!haveLastStamp || filetime / 10000000 != lastSeconds) {
        setFiletimeStamp(lastStamp, filetime);
        lastSeconds = filetime / 10000000;
        haveLastStamp = true;
      }
      member.month = lastStamp.month;
      member.day = lastStamp.day;
      member.year = lastStamp.year;
      member.hour = lastStamp.hour;
      member.minute = lastStamp.minute;
      member.second = lastStamp.second;
    }
    uint32_t attribute = 0;
    if (attributeDefined[i] && attributeCursor.remaining() >= 4) attribute = attributeCursor.u32();
    if (emptyStream[i]) {
      const bool isFile = emptyFile[emptyIndex++];
      const bool isDirectory = !isFile || (attribute & 0x10) != 0;
      if (isDirectory && (member.name.empty() || member.name.back() != '/')) member.name += '/';
    } else {
      if (stream >= streams.substreams.size()) throw Malformed{};  // more files than streams
      const Substream& s = streams.substreams[stream++];
      member.uncompressed = static_cast<int64_t>(std::min<uint64_t>(s.size, INT64_MAX));
      member.compressed = s.packed;
      member.crc = s.crc;
    }
    if (!sink(std::move(member))) return;
  }
}

void listHeader(Cursor& cursor, const MemberSink& sink) {
  StreamsInfo streams;
  for (;;) {
    const uint64_t id = cursor.number();
    if (id == kEnd) return;
    if (id == kArchiveProperties) {
      for (uint64_t type = cursor.number(); type != 0; type = cursor.number()) cursor.bytes(cursor.number());
    } else if (id == kAdditionalStreamsInfo) {
      readStreamsInfo(cursor);
    } else if (id == kMainStreamsInfo) {
      streams = readStreamsInfo(cursor);
    } else if (id == kFilesInfo) {
      listFiles(cursor, streams, sink);
      return;
    } else {
      return;
    }
  }
}

}  // namespace

bool listSevenZip(Source& source, const MemberSink& sink) {
  ByteWindow window(source);
  auto start = window.get(0, 32);
  if (start.empty()) {
    // The signature, then the file ends inside the start header.
    auto signature = window.get(0, kSignature.size());
    if (signature.empty() || !std::equal(kSignature.begin(), kSignature.end(), signature.begin())) return false;
    source.markDamaged();
    return true;
  }
  if (!std::equal(kSignature.begin(), kSignature.end(), start.begin())) return false;
  const uint64_t nextOffset = le64(start, 12);
  const uint64_t nextSize = le64(start, 20);
  const uint32_t nextCrc = le32(start, 28);
  // The start header's CRC covers the three fields after it.
  if (static_cast<uint32_t>(::crc32(0, start.data() + 12, 20)) != le32(start, 8)) {
    source.markDamaged();
    return true;
  }
  if (nextSize == 0) return true;  // an empty archive
  const auto available = static_cast<uint64_t>(window.size() - 32);
  // The archive header lies past the file's end: the archive was cut (its header is written
  // last), and none of its members can be listed.
  if (nextOffset > available || nextSize > available - nextOffset) {
    source.markDamaged();
    return true;
  }
  auto header = window.get(static_cast<int64_t>(32 + nextOffset), static_cast<std::size_t>(nextSize));
  std::vector<uint8_t> bytes(header.begin(), header.end());
  if (static_cast<uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))) != nextCrc) {
    source.markDamaged();
    return true;
  }
  try {
    for (int depth = 0; depth < 4; ++depth) {
      Cursor cursor(bytes);
      const uint64_t id = cursor.number();
      if (id == kHeader) {
        listHeader(cursor, sink);
        return true;
      }
      if (id != kEncodedHeader) break;
      const StreamsInfo info = readStreamsInfo(cursor);
      if (std::any_of(info.firstFolderCoders.begin(), info.firstFolderCoders.end(), isEncryption)) {
        source.markEncrypted();  // the names need the password
        return true;
      }
      auto decoded = decodeHeader(window, info);
      if (!decoded) break;
      bytes = std::move(*decoded);
    }
  } catch (const Malformed&) {
  }
  // A header that cannot be read or ends before its last member.
  source.markDamaged();
  return true;
}

}  // namespace kestrun::archive
