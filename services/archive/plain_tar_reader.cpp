// Plain tar read without libarchive: ustar, GNU (long names, base-256 sizes) and pax (path,
// size and mtime records). The CRC-32 is computed over each member's data; a GNU sparse member
// is shown with the data it stores.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "member_text.h"
#include "tar_header.h"

namespace kestrun::archive {
namespace {

constexpr int64_t kRecord = 512;
constexpr std::size_t kBlock = 64 * 1024;
// A long name or a pax header larger than this is no name: the listing stops there as damaged.
constexpr int64_t kLongestHeader = int64_t{1} << 20;

std::string field(std::span<const uint8_t> record, std::size_t at, std::size_t length) {
  const auto bytes = record.subspan(at, length);
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return {bytes.begin(), end};
}

int64_t rounded(int64_t size) { return (size + kRecord - 1) / kRecord * kRecord; }

// Reads `length` bytes at `offset` in whole; nullopt when the file ends first.
std::optional<std::string> readWhole(Source& source, int64_t offset, int64_t length) {
  if (length < 0 || length > source.size() - offset) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  std::span<uint8_t> into(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  if (source.readAt(offset, into) != bytes.size()) return std::nullopt;
  return bytes;
}

// The pax records "length key=value\n" that a listing uses.
struct PaxFields {
  std::optional<std::string> path;
  std::optional<int64_t> size;
  std::optional<int64_t> mtime;
};

void readPax(const std::string& text, PaxFields& into) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 0, i = at;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && length < text.size()) {
      length = length * 10 + static_cast<std::size_t>(text[i] - '0');
      ++i;
    }
    if (i >= text.size() || text[i] != ' ' || length <= i - at || length > text.size() - at) return;
    const std::string record = text.substr(i + 1, at + length - i - 1);
    at += length;
    const std::size_t eq = record.find('=');
    if (eq == std::string::npos || record.empty() || record.back() != '\n') continue;
    const std::string key = record.substr(0, eq);
    const std::string value = record.substr(eq + 1, record.size() - eq - 2);
    try {
      if (key == "path") into.path = value;
      else if (key == "size") into.size = std::stoll(value);
      else if (key == "mtime") into.mtime = std::stoll(value);
    } catch (const std::exception&) {
      // A number that is none is left out.
    }
  }
}

// The records that describe the next member: a GNU long name and pax headers.
struct Pending {
  std::optional<std::string> longName;
  PaxFields pax;
};

// The member's name: its header's (with the ustar prefix), unless a long name or a pax path
// stands for it; a folder's with "/" at its end.
std::string nameOf(std::span<const uint8_t> header, char type, const Pending& pending) {
  std::string name = field(header, 0, 100);
  if (field(header, 257, 5) == "ustar") {
    const std::string prefix = field(header, 345, type == 'S' ? 0 : 155);
    if (!prefix.empty()) name = prefix + "/" + name;
  }
  if (pending.longName) name = *pending.longName;
  if (pending.pax.path) name = *pending.pax.path;
  if (type == '5' && (name.empty() || name.back() != '/')) name += '/';
  return name;
}

// The CRC-32 of `length` bytes at `at`; nullopt when the file ends first.
std::optional<uLong> crcOfData(Source& source, int64_t at, int64_t length) {
  uLong crc = crc32(0, nullptr, 0);
  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int64_t>(length, kBlock)));
  for (int64_t done = 0; done < length;) {
    const auto chunk = static_cast<std::size_t>(std::min<int64_t>(length - done, kBlock));
    if (source.readAt(at + done, std::span<uint8_t>(buffer.data(), chunk)) != chunk) return std::nullopt;
    crc = crc32(crc, buffer.data(), static_cast<uInt>(chunk));
    done += static_cast<int64_t>(chunk);
  }
  return crc;
}

}  // namespace

bool listPlainTar(Source& source, const MemberSink& sink) {
  std::array<uint8_t, kRecord> record{};
  int64_t at = 0;
  Pending pending;
  for (bool first = true;; first = false) {
    if (at >= source.size()) return !first;  // the end without end records
    if (source.readAt(at, record) != record.size()) {
      source.markDamaged();
      return !first;
    }
    if (std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; })) return !first;
    if (!isTarHeader(record)) {
      if (first) return false;
      source.markDamaged();
      return true;
    }
    const auto size = tarNumber(std::span<const uint8_t>(record).subspan(124, 12));
    const char type = static_cast<char>(record[156]);
    if (!size || *size > source.size()) {
      source.markDamaged();
      return true;
    }
    const int64_t dataAt = at + kRecord;
    // Records that describe the next member.
    if (type == 'L' || type == 'x') {
      const auto text = *size <= kLongestHeader ? readWhole(source, dataAt, *size) : std::nullopt;
      if (!text) {
        source.markDamaged();
        return true;
      }
      if (type == 'L') pending.longName = text->substr(0, text->find('\0'));
      else readPax(*text, pending.pax);
      at = dataAt + rounded(*size);
      continue;
    }
    if (type == 'K' || type == 'g' || type == 'V') {  // a long link name, global pax, a volume label
      at = dataAt + rounded(*size);
      continue;
    }
    Member member;
    const std::span<const uint8_t> view(record);
    member.name = unknownNameToCp437(nameOf(view, type, pending));
    const auto mtime = tarNumber(view.subspan(136, 12));
    if (pending.pax.mtime) setUnixStamp(member, *pending.pax.mtime);
    else if (mtime) setUnixStamp(member, *mtime);
    // Links and folders hold no data of their own, whatever their size field says.
    const bool data = type == '0' || type == '\0' || type == '7' || type == 'S';
    const int64_t length = data ? pending.pax.size.value_or(*size) : 0;
    // A pax size below zero is no size, as much as one past the end of the file.
    const auto crc = length >= 0 && length <= source.size() - dataAt ? crcOfData(source, dataAt, length) : std::nullopt;
    if (!crc) {
      source.markDamaged();
      return true;
    }
    member.crc = static_cast<uint32_t>(*crc);
    member.uncompressed = length;
    member.compressed = rounded(length);
    pending = Pending{};
    if (!sink(std::move(member))) return true;
    at = dataAt + rounded(length);
  }
}

}  // namespace kestrun::archive
