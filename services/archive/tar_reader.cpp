// The tar family: tar itself, tar inside gzip, bzip2, xz, lzma, lzip, compress or zstd (read
// with libarchive), a gzip file that holds something else than a tar (one member per gzip
// member, read from the gzip headers and trailers), and a bare compressed stream of another
// kind (one unnamed member). The data is read into memory blocks for the CRC and never written
// anywhere.
//
// Sizes: a tar member's packed size is its data rounded up to whole 512-byte records, the room
// it takes in the tar (a compressed tar stores no size per member); a sparse member takes only
// its stored data. The CRC-32 is computed over the member's content, a sparse member's holes as
// the zeros they read as. A bare compressed stream shows the whole file as its packed size. A
// gzip member's real size is counted while it is inflated: its trailer keeps it modulo 2^32.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "archive_reader.h"
#include "byte_window.h"
#include "libarchive_calls.h"
#include "libarchive_listing.h"
#include "member_text.h"
#include "tar_header.h"

namespace kestrun::archive {

bool isTarHeader(std::span<const uint8_t> block) {
  if (block.size() < 512) return false;
  if (block[0] == 0) return false;
  // The checksum: octal digits at 148, the sum of the header's bytes with that field as blanks.
  unsigned stored = 0;
  bool digits = false;
  for (std::size_t i = 148; i < 156; ++i) {
    const uint8_t c = block[i];
    if (c >= '0' && c <= '7') {
      stored = stored * 8 + static_cast<unsigned>(c - '0');
      digits = true;
    } else if (c == ' ' || c == 0) {
      if (digits) break;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? 32u : unsigned{block[i]};
  return sum == stored;
}

std::optional<int64_t> tarNumber(std::span<const uint8_t> field) {
  if (field.empty()) return std::nullopt;
  if ((field[0] & 0x80) != 0) {
    // Base 256, big-endian, the first byte's top bit a marker; negative values are refused.
    if ((field[0] & 0x40) != 0) return std::nullopt;
    uint64_t value = field[0] & 0x3F;
    for (std::size_t i = 1; i < field.size(); ++i) {
      if (value > (uint64_t{INT64_MAX} >> 8)) return std::nullopt;
      value = (value << 8) | field[i];
    }
    return static_cast<int64_t>(value);
  }
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  uint64_t value = 0;
  bool digits = false;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value > (uint64_t{INT64_MAX} >> 3)) return std::nullopt;
    value = value * 8 + static_cast<uint64_t>(field[i] - '0');
    digits = true;
  }
  if (i < field.size() && field[i] != ' ' && field[i] != 0) return std::nullopt;
  if (!digits) return int64_t{0};
  return static_cast<int64_t>(value);
}

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// ---- gzip, read by its own headers ----

struct GzipHeader {
  std::size_t length = 0;  // bytes up to the compressed data
  std::string name;
  uint32_t mtime = 0;
};

std::optional<GzipHeader> readGzipHeader(ByteWindow& window, int64_t at) {
  auto fixed = window.get(at, 10);
  if (fixed.empty() || fixed[0] != 0x1F || fixed[1] != 0x8B || fixed[2] != 8) return std::nullopt;
  const uint8_t flags = fixed[3];
  if ((flags & 0xE0) != 0) return std::nullopt;
  GzipHeader header;
  header.mtime = le32(fixed, 4);
  int64_t p = at + 10;
  if ((flags & 0x04) != 0) {  // FEXTRA
    auto length = window.get(p, 2);
    if (length.empty()) return std::nullopt;
    p += 2 + le16(length, 0);
  }
  auto zeroTerminated = [&](std::string* into) -> bool {
    for (;; ++p) {
      auto c = window.get(p, 1);
      if (c.empty()) return false;
      if (c[0] == 0) {
        ++p;
        return true;
      }
      if (into != nullptr && into->size() < 4096) *into += static_cast<char>(c[0]);
    }
  };
  if ((flags & 0x08) != 0 && !zeroTerminated(&header.name)) return std::nullopt;  // FNAME
  if ((flags & 0x10) != 0 && !zeroTerminated(nullptr)) return std::nullopt;       // FCOMMENT
  if ((flags & 0x02) != 0) p += 2;                                                // FHCRC
  if (p > window.size()) return std::nullopt;
  header.length = static_cast<std::size_t>(p - at);
  return header;
}

// The FNAME field is ISO 8859-1.
std::string latin1ToCp437(const std::string& text) {
  std::string utf8;
  for (char c : text) {
    const auto u = static_cast<uint8_t>(c);
    if (u < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return utf8ToCp437Lossy(utf8);
}

struct Inflated {
  std::optional<int64_t> end;  // just past the compressed data; nullopt when damaged or cut short
  uint64_t produced = 0;       // bytes the data unpacked to
  bool timedOut = false;       // the source's deadline passed first
};

// Inflates raw deflate data from `at`, discarding the output (or keeping its first bytes in
// `head`, then stopping), counting what it unpacks to.
Inflated inflateThrough(ByteWindow& window, const Source& clock, int64_t at, std::vector<uint8_t>* head,
                        std::size_t headLength) {
  Inflated done;
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return done;
  std::vector<uint8_t> input;
  std::vector<uint8_t> output(kBlock);
  int64_t fed = at;
  for (unsigned turn = 1;; ++turn) {
    if (stream.avail_in == 0) {
      const auto chunk = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(kBlock), window.size() - fed));
      if (chunk == 0) break;
      auto bytes = window.get(fed, chunk);
      if (bytes.empty()) break;
      input.assign(bytes.begin(), bytes.end());
      fed += static_cast<int64_t>(chunk);
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(input.size());
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = output.size() - stream.avail_out;
    done.produced += produced;
    if (head != nullptr && head->size() < headLength) {
      const std::size_t take = std::min(produced, headLength - head->size());
      head->insert(head->end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(take));
      if (head->size() >= headLength) break;
    }
    if (result == Z_STREAM_END) {
      done.end = fed - static_cast<int64_t>(stream.avail_in);
      break;
    }
    if (result != Z_OK) break;
    if (turn % 256 == 0 && clock.pastDeadline()) {
      done.timedOut = true;
      break;
    }
  }
  inflateEnd(&stream);
  return done;
}

// The smallest size of at least `counted` bytes that the trailer's size modulo 2^32 allows.
int64_t sizeFromTrailer(uint64_t counted, uint32_t modulo) {
  const uint64_t more = (static_cast<uint64_t>(modulo) - counted) & 0xFFFFFFFFu;
  return static_cast<int64_t>(std::min<uint64_t>(counted + more, INT64_MAX));
}

// Each member's real size is counted while it is inflated (the trailer keeps it modulo 2^32
// only). Past the deadline the rest of the file is taken as one last member, as its trailer at
// the end of the file describes it.
void listGzipMembers(ByteWindow& window, Source& source, const MemberSink& sink) {
  const Source& clock = source;
  int64_t at = 0;
  while (at < window.size()) {
    auto header = readGzipHeader(window, at);
    if (!header) return;
    Member member;
    member.name = latin1ToCp437(header->name);
    if (header->mtime != 0) setUnixStamp(member, header->mtime);
    const Inflated data = inflateThrough(window, clock, at + static_cast<int64_t>(header->length), nullptr, 0);
    if (data.timedOut) {
      auto trailer = window.get(window.size() - 8, 8);
      if (!trailer.empty()) {
        member.crc = le32(trailer, 0);
        member.uncompressed = sizeFromTrailer(data.produced, le32(trailer, 4));
      }
      member.compressed = window.size() - at;
      sink(std::move(member));
      return;
    }
    auto trailer = data.end ? window.get(*data.end, 8) : std::span<const uint8_t>{};
    if (trailer.empty()) {
      // Damaged or cut short: the member has no true CRC or size, and the listing ends with the
      // members before it.
      source.markDamaged();
      return;
    }
    // The whole stream was inflated: its counted size is its size, whatever the trailer keeps.
    member.crc = le32(trailer, 0);
    member.uncompressed = static_cast<int64_t>(std::min<uint64_t>(data.produced, INT64_MAX));
    member.compressed = *data.end + 8 - at;
    if (!sink(std::move(member))) return;
    at = *data.end + 8;
  }
}

// Does the first gzip member hold a tar?
bool gzipHoldsTar(ByteWindow& window, const Source& clock) {
  auto header = readGzipHeader(window, 0);
  if (!header) return false;
  std::vector<uint8_t> head;
  inflateThrough(window, clock, static_cast<int64_t>(header->length), &head, 512);
  return isTarHeader(head);
}

}  // namespace

bool listTarFamily(Source& source, const MemberSink& sink, LibarchiveLoader libarchive) {
  ByteWindow window(source);
  auto magic = window.get(0, 2);
  if (!magic.empty() && magic[0] == 0x1F && magic[1] == 0x8B && !gzipHoldsTar(window, source)) {
    if (!readGzipHeader(window, 0)) {
      // The signature and deflate's method number, and the file ends inside the header.
      auto method = window.get(2, 1);
      if (method.empty() || method[0] != 8) return false;
      source.markDamaged();
      return true;
    }
    listGzipMembers(window, source, sink);
    return true;
  }
  const auto first = window.get(0, 512);
  const bool plainTar = isTarHeader(first);
  // A ustar header's magic, and the file ends before the header does.
  if (window.size() < 512 && window.size() >= 262) {
    auto ustar = window.get(257, 5);
    if (!ustar.empty() && std::equal(ustar.begin(), ustar.end(), "ustar")) {
      source.markDamaged();
      return true;
    }
  }
  const LibarchiveCalls* calls = libarchive();
  // Plain tar needs no library: without libarchive's tar reader it is read here.
  if (plainTar && (calls == nullptr || calls->supportFormatTar == nullptr)) return listPlainTar(source, sink);
  return listWithLibarchive(source, sink, LibarchiveFormats::TarFamily, calls);
}

}  // namespace kestrun::archive
