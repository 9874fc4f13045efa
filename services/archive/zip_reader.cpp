// ZIP: the central directory is the listing. It is found from the end-of-central-directory
// record (searched back from the end, through the ZIP64 locator when there is one), so a stub
// before the archive (a self-extractor) is allowed for. Without a usable central directory the
// local headers are walked from the start; an archive whose end record is missing, or whose
// members run past the file's end, was cut and is listed up to its last whole member as damaged.
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "archive_reader.h"
#include "byte_window.h"
#include "member_text.h"

namespace kestrun::archive {
namespace {

constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr uint32_t kCentralHeader = 0x02014b50;
constexpr uint32_t kEndOfCentral = 0x06054b50;
constexpr uint32_t kZip64End = 0x06064b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint32_t kDataDescriptor = 0x08074b50;
constexpr uint16_t kUtf8NameFlag = 0x0800;
constexpr uint16_t kDescriptorFlag = 0x0008;
constexpr uint8_t kUnknownHost = 255;  // local headers do not say which host made them

struct Directory {
  int64_t start = 0;  // where the first central header lies in this file
  uint64_t entries = 0;
  int64_t end = 0;  // the end of the central directory
  // What to add to a local header's place as the central headers state it (its disk's start
  // plus its offset there) to find it in this file: a stub put in front of an archive whose
  // offsets do not count it, measured where the directory really starts.
  int64_t shift = 0;
  bool zip64 = false;
};

// Calls visit(id, body) for each field of an extra block, in order, until visit returns false or
// a field's stated length runs past the block.
template <typename Visit>
void forEachExtra(std::span<const uint8_t> extra, Visit visit) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const uint16_t id = le16(extra, at);
    const std::size_t body = at + 4;
    const std::size_t length = le16(extra, at + 2);
    if (body + length > extra.size()) return;
    if (!visit(id, extra.subspan(body, length))) return;
    at = body + length;
  }
}

// Where a central header says its member's local header lies: the disk (volume) and the
// offset within it.
struct LocalPlace {
  uint32_t disk = 0;
  int64_t offset = 0;
};

// The values of the ZIP64 extra field (0x0001): each 64-bit field is present only when its
// 32-bit counterpart holds all ones, in the order size, packed size, local header offset, disk.
void applyZip64Extra(std::span<const uint8_t> extra, Member& member, uint32_t size32, uint32_t packed32,
                     LocalPlace* place = nullptr) {
  forEachExtra(extra, [&](uint16_t id, std::span<const uint8_t> body) {
    if (id != 0x0001) return true;
    std::size_t field = 0;
    if (size32 == 0xFFFFFFFF && field + 8 <= body.size()) {
      member.uncompressed = static_cast<int64_t>(le64(body, field) & 0x7FFFFFFFFFFFFFFF);
      field += 8;
    }
    if (packed32 == 0xFFFFFFFF && field + 8 <= body.size()) {
      member.compressed = static_cast<int64_t>(le64(body, field) & 0x7FFFFFFFFFFFFFFF);
      field += 8;
    }
    if (place == nullptr) return true;
    if (place->offset == 0xFFFFFFFF && field + 8 <= body.size()) {
      place->offset = static_cast<int64_t>(le64(body, field) & 0x7FFFFFFFFFFFFFFF);
      field += 8;
    }
    if (place->disk == 0xFFFF && field + 4 <= body.size()) place->disk = le32(body, field);
    return true;
  });
}

// WinZip AES (0x9901) of vendor version 2 (AE-2) stores no CRC: the CRC field holds 0.
bool hasNoCrc(std::span<const uint8_t> extra) {
  bool none = false;
  forEachExtra(extra, [&](uint16_t id, std::span<const uint8_t> body) {
    if (id == 0x9901 && body.size() >= 7 && le16(body, 0) == 2) none = true;
    return !none;
  });
  return none;
}

// The modification time of the extended-timestamp extra (0x5455, Unix seconds) or else of the
// NTFS extra (0x000A, FILETIME). Both are UTC and shown in local time; the DOS field only holds
// the creator's wall-clock time, whatever zone that was in, and is already in `member`.
//
// The 0x5455 field is 32 bits. Its writers store the seconds unsigned (a file of 2038-02-01 has
// its top bit set), and a file before 1970 as the two's complement of its negative count. The
// DOS stamp tells which is meant: a DOS year from 2038 on is the unsigned reading; before that
// (a file before 1970 gets 1980-01-01, the DOS field's first day) the signed one.
void applyExtraTime(std::span<const uint8_t> extra, Member& member) {
  const bool dosAfter2037 = member.year >= 2038;
  std::optional<uint64_t> filetime;
  bool unixTime = false;
  forEachExtra(extra, [&](uint16_t id, std::span<const uint8_t> body) {
    if (id == 0x5455 && body.size() >= 5 && (body[0] & 1) != 0) {
      const uint32_t seconds = le32(body, 1);
      setUnixStamp(member, dosAfter2037 ? int64_t{seconds} : int64_t{static_cast<int32_t>(seconds)});
      unixTime = true;
      return false;
    }
    if (id == 0x000A && body.size() >= 32) {
      for (std::size_t tag = 4; tag + 4 <= body.size(); tag += 4u + le16(body, tag + 2)) {
        if (le16(body, tag) == 1 && le16(body, tag + 2) >= 8 && tag + 12 <= body.size()) {
          filetime = le64(body, tag + 4);
          break;
        }
      }
    }
    return true;
  });
  if (!unixTime && filetime) setFiletimeStamp(member, *filetime);
}

// Hosts whose names are in an OEM code page (MS-DOS, OS/2, NTFS, VFAT): their bytes are kept as
// code page 437. Others (Unix above all) write the bytes of their locale, nowadays UTF-8.
bool hasOemNames(uint8_t host) { return host == 0 || host == 6 || host == 11 || host == 14; }

// A directory: its name ends in "/", or its attributes say so (the MS-DOS directory bit from
// hosts with FAT-style attributes, the Unix file type from Unix hosts).
bool isDirectory(uint8_t host, uint32_t attributes) {
  if (host == 3) return ((attributes >> 16) & 0170000) == 0040000;
  if (hasOemNames(host)) return (attributes & 0x10) != 0;
  return false;
}

bool hasZip64Extra(std::span<const uint8_t> extra) {
  for (std::size_t at = 0; at + 4 <= extra.size(); at += 4u + le16(extra, at + 2)) {
    if (le16(extra, at) == 0x0001) return true;
  }
  return false;
}

// The Info-ZIP Unicode path (0x7075) applies when its CRC matches the name it stands for.
std::optional<std::string> unicodePath(std::span<const uint8_t> extra, std::span<const uint8_t> rawName) {
  std::optional<std::string> path;
  forEachExtra(extra, [&](uint16_t id, std::span<const uint8_t> body) {
    if (id != 0x7075 || body.size() < 5 || body[0] != 1) return true;
    const auto crc = static_cast<uint32_t>(::crc32(0, rawName.data(), static_cast<uInt>(rawName.size())));
    if (le32(body, 1) != crc) return true;
    auto utf8 = body.subspan(5);
    path.emplace(utf8.begin(), utf8.end());
    return false;
  });
  return path;
}

std::string memberName(uint16_t flags, uint8_t host, std::span<const uint8_t> rawName, std::span<const uint8_t> extra) {
  if (auto unicode = unicodePath(extra, rawName)) return utf8ToCp437Lossy(*unicode);
  std::string raw(rawName.begin(), rawName.end());
  if ((flags & kUtf8NameFlag) != 0) return utf8ToCp437Lossy(raw);
  if (!hasOemNames(host)) return unknownNameToCp437(raw);
  return raw;
}

// Finds the end-of-central-directory record: the last signature within the final 64 KiB + 22
// bytes whose comment length fits the file.
std::optional<int64_t> findEndRecord(ByteWindow& window) {
  const int64_t size = window.size();
  if (size < 22) return std::nullopt;
  const int64_t from = std::max<int64_t>(0, size - 22 - 65535);
  auto bytes = window.get(from, static_cast<std::size_t>(size - from));
  if (bytes.empty()) return std::nullopt;
  for (int64_t at = size - 22; at >= from; --at) {
    const auto local = static_cast<std::size_t>(at - from);
    if (le32(bytes, local) != kEndOfCentral) continue;
    const uint16_t commentLength = le16(bytes, local + 20);
    if (at + 22 + commentLength <= size) return at;
  }
  return std::nullopt;
}

std::optional<Directory> findDirectory(ByteWindow& window, const Source& source) {
  const auto endAt = findEndRecord(window);
  if (!endAt) return std::nullopt;
  auto record = window.get(*endAt, 22);
  if (record.empty()) return std::nullopt;
  uint64_t entries = le16(record, 10);
  uint64_t directorySize = le32(record, 12);
  uint64_t directoryOffset = le32(record, 16);
  uint32_t directoryDisk = le16(record, 6);
  int64_t directoryEnd = *endAt;
  bool isZip64 = false;

  // ZIP64: the locator lies just before the end record and points at the ZIP64 end record.
  if (*endAt >= 20) {
    auto locator = window.get(*endAt - 20, 20);
    if (!locator.empty() && le32(locator, 0) == kZip64Locator) {
      const auto stated = static_cast<int64_t>(le64(locator, 8) & 0x7FFFFFFFFFFFFFFF);
      std::optional<int64_t> recordAt;
      for (int64_t candidate : {stated, *endAt - 20 - 56}) {
        auto zip64 = window.get(candidate, 56);
        if (!zip64.empty() && le32(zip64, 0) == kZip64End) {
          recordAt = candidate;
          break;
        }
      }
      if (recordAt) {
        auto zip64 = window.get(*recordAt, 56);
        entries = le64(zip64, 32);
        directorySize = le64(zip64, 40);
        directoryOffset = le64(zip64, 48);
        directoryDisk = le32(zip64, 20);
        directoryEnd = *recordAt;
        isZip64 = true;
      }
    }
  }
  if (directorySize > static_cast<uint64_t>(directoryEnd)) return std::nullopt;
  // Where the directory really starts: right before its end, which also measures a stub
  // placed in front of the archive. The stated offset is tried when that fails.
  const int64_t measured = directoryEnd - static_cast<int64_t>(directorySize);
  const int64_t stated =
      source.partStart(directoryDisk) + static_cast<int64_t>(std::min<uint64_t>(directoryOffset, INT64_MAX / 2));
  for (int64_t start : {measured, stated}) {
    auto signature = window.get(start, 4);
    if (!signature.empty() && le32(signature, 0) == kCentralHeader) {
      return Directory{start, entries, directoryEnd, start - stated, isZip64};
    }
    if (entries == 0 && directorySize == 0) return Directory{measured, 0, directoryEnd, 0, isZip64};
  }
  return std::nullopt;
}

// The fields a local header shares with a central one, from "version needed" on (offset 4 of a
// local header, 6 of a central one) through the extra field's length.
struct HeaderFields {
  uint16_t flags = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t crc = 0;
  uint32_t packed32 = 0;
  uint32_t size32 = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;

  explicit HeaderFields(std::span<const uint8_t> from)
      : flags(le16(from, 2)),
        time(le16(from, 6)),
        date(le16(from, 8)),
        crc(le32(from, 10)),
        packed32(le32(from, 14)),
        size32(le32(from, 18)),
        nameLength(le16(from, 22)),
        extraLength(le16(from, 24)) {}

  std::size_t variableLength() const { return std::size_t{nameLength} + extraLength; }

  // The member these fields and the name and extra field after them describe (and, from a
  // central header, where its local header lies).
  Member member(std::span<const uint8_t> variable, uint8_t host, LocalPlace* place = nullptr) const {
    Member member = figures(variable, place);
    member.name = memberName(flags, host, variable.subspan(0, nameLength), variable.subspan(nameLength, extraLength));
    return member;
  }

  // The same member without its name: its CRC, sizes and stamp.
  Member figures(std::span<const uint8_t> variable, LocalPlace* place = nullptr) const {
    Member member;
    member.crc = crc;
    member.compressed = packed32;
    member.uncompressed = size32;
    setDosStamp(member, date, time);
    auto extra = variable.subspan(nameLength, extraLength);
    applyZip64Extra(extra, member, size32, packed32, place);
    applyExtraTime(extra, member);
    if (hasNoCrc(extra)) {
      member.crc = 0;
      member.unknown |= kUnknownCrc;
    }
    return member;
  }
};

// Does an extra block hold a Unicode path field (0x7075)?
bool hasUnicodePath(std::span<const uint8_t> extra) {
  bool found = false;
  forEachExtra(extra, [&](uint16_t id, std::span<const uint8_t>) {
    found = found || id == 0x7075;
    return !found;
  });
  return found;
}

// How a central header spells its member's name: the bytes, the flags that say how they are read,
// and whether a Unicode path field gives the name instead.
struct CentralName {
  std::span<const uint8_t> raw;
  uint16_t flags = 0;
  bool unicodePath = false;
};

// Does the local header at `at` stand for the member of this central header: its signature
// there, the same name, the same CRC and sizes unless they follow the data, and its data
// within the file? Returns where the member's data ends, or nullopt when it does not.
std::optional<int64_t> localDataEnd(ByteWindow& window, int64_t at, uint8_t host, const Member& member,
                                    const CentralName& central) {
  auto fixed = window.get(at, 30);
  if (fixed.empty() || le32(fixed, 0) != kLocalHeader) return std::nullopt;
  const HeaderFields local(fixed.subspan(4));
  auto variable = window.get(at + 30, local.variableLength());
  if (variable.empty() && local.variableLength() > 0) return std::nullopt;
  // The names as shown. A writer that gives a name in a Unicode path extra may put a stand-in for
  // its bytes in the local header (an ASCII form, checked against the extra's own CRC). A name
  // spelt as the central header spells it, read the same way, shows the same without being
  // converted again.
  const Member stated = local.figures(variable);
  const auto localName = variable.subspan(0, local.nameLength);
  const auto localExtra = variable.subspan(local.nameLength);
  const bool unicodeExtra = hasUnicodePath(localExtra);
  const bool sameSpelling = !unicodeExtra && !central.unicodePath &&
                            (local.flags & kUtf8NameFlag) == (central.flags & kUtf8NameFlag) &&
                            std::equal(localName.begin(), localName.end(), central.raw.begin(), central.raw.end());
  if (!sameSpelling && !unicodeExtra && memberName(local.flags, host, localName, localExtra) != member.name)
    return std::nullopt;
  if ((local.flags & kDescriptorFlag) == 0) {
    // Sizes of all ones stand in each header's ZIP64 extra: the values are compared.
    if (stated.crc != member.crc || stated.compressed != member.compressed ||
        stated.uncompressed != member.uncompressed) {
      return std::nullopt;
    }
  }
  const int64_t dataStart = at + 30 + static_cast<int64_t>(local.variableLength());
  if (member.compressed > window.size() - dataStart) return std::nullopt;
  return dataStart + member.compressed;
}

// In a set of volumes, are the parts from `disk` to where a member's data ends all there? A
// missing part holds no bytes, so the data would seem to run on into the next part.
bool partsThere(const Source& source, std::size_t disk, int64_t dataEnd) {
  for (std::size_t part = disk; part < source.parts() && source.partStart(part) < dataEnd; ++part) {
    if (source.partSize(part) == 0) return false;
  }
  return true;
}

// How the central directory walk ended.
struct CentralWalk {
  bool whole = true;  // every entry was read and stood for its member
  // When the entries break off (a header or its lengths damaged): where the local headers are
  // walked on from, past the last member listed.
  std::optional<int64_t> resumeAt;
};

// Lists the members of the central directory. An entry whose local header does not stand for
// it (missing, another name or other sizes, its data past the end) is damage: it is not listed,
// the walk goes on. Entries that break off before the directory's end leave the rest to the
// local headers, from the end of the last member listed.
CentralWalk listCentral(ByteWindow& window, Source& source, const Directory& directory, const MemberSink& sink) {
  CentralWalk walk;
  // The local headers are read through a window of their own: they lie in another part of the
  // file, mostly in the directory's order, so neither walk makes the other read again.
  ByteWindow locals(source);
  int64_t at = directory.start;
  int64_t lastEnd = directory.shift;  // where the first local header lies when none was listed
  uint64_t read = 0;
  auto brokenOff = [&] {
    walk.whole = false;
    walk.resumeAt = lastEnd;
    return walk;
  };
  // The entry count of a 16-bit end record may have wrapped: walk the headers themselves.
  while (at < directory.end) {
    auto fixed = window.get(at, 46);
    if (at + 46 > directory.end || fixed.empty() || le32(fixed, 0) != kCentralHeader) return brokenOff();
    // The fixed part's fields are taken before the next read moves the window.
    const HeaderFields fields(fixed.subspan(6));
    const uint16_t commentLength = le16(fixed, 32);
    const uint8_t host = fixed[5];
    const uint32_t attributes = le32(fixed, 38);
    LocalPlace place{le16(fixed, 34), le32(fixed, 42)};
    const std::size_t variable = fields.variableLength();
    const int64_t next = at + 46 + static_cast<int64_t>(variable) + commentLength;
    auto rest = window.get(at + 46, variable);
    if (next > directory.end || (rest.empty() && variable > 0)) return brokenOff();
    Member member = fields.member(rest, host, &place);
    const CentralName centralName{rest.subspan(0, fields.nameLength), fields.flags,
                                  hasUnicodePath(rest.subspan(fields.nameLength, fields.extraLength))};
    ++read;
    at = next;
    // A member on a part of the set that is missing: the set says so.
    if (source.parts() > 1 && source.partSize(place.disk) == 0) continue;
    const int64_t local = source.partStart(place.disk) + place.offset + directory.shift;
    const auto dataEnd = localDataEnd(locals, local, host, member, centralName);
    if (!dataEnd || !partsThere(source, place.disk, *dataEnd)) {
      walk.whole = false;
      continue;
    }
    if (isDirectory(host, attributes) && (member.name.empty() || member.name.back() != '/')) member.name += '/';
    lastEnd = *dataEnd;
    if (!sink(std::move(member))) return walk;
  }
  // Fewer entries than the end record counts (modulo 2^16 for a 16-bit count, which wraps).
  const uint64_t counted = directory.zip64 ? read : read & 0xFFFF;
  if (counted != directory.entries) walk.whole = false;
  return walk;
}

// The end of a member's data when its sizes follow it in a data descriptor: the first
// descriptor whose stored packed size matches its distance from the data's start.
struct Descriptor {
  int64_t next = 0;  // where the next header starts
  uint32_t crc = 0;
  int64_t packed = 0;
  int64_t size = 0;
};

std::optional<Descriptor> findDescriptor(ByteWindow& window, int64_t dataStart, bool zip64) {
  const std::size_t fields = zip64 ? 20 : 12;
  for (int64_t at = dataStart; at + 4 + static_cast<int64_t>(fields) <= window.size(); ++at) {
    auto probe = window.get(at, 4 + fields);
    if (probe.empty()) return std::nullopt;
    const bool signed4 = le32(probe, 0) == kDataDescriptor;
    // With its signature, or without one when a header follows right after it.
    for (std::size_t skip : {std::size_t{4}, std::size_t{0}}) {
      if (skip == 4 && !signed4) continue;
      auto body = window.get(at + static_cast<int64_t>(skip), fields);
      if (body.empty()) continue;
      const int64_t packed = zip64 ? static_cast<int64_t>(le64(body, 4) & 0x7FFFFFFFFFFFFFFF) : le32(body, 4);
      if (packed != at - dataStart) continue;
      const int64_t next = at + static_cast<int64_t>(skip + fields);
      if (skip == 0) {
        auto after = window.get(next, 4);
        if (after.empty() || (le32(after, 0) != kLocalHeader && le32(after, 0) != kCentralHeader)) continue;
      }
      const int64_t size = zip64 ? static_cast<int64_t>(le64(body, 12) & 0x7FFFFFFFFFFFFFFF) : le32(body, 8);
      return Descriptor{next, le32(body, 0), packed, size};
    }
  }
  return std::nullopt;
}

// Walks the local headers from the start. Returns false when the walk ended at damage: a header,
// a member's data or its data descriptor cut off by the file's end. The member cut off is not
// listed: its sizes and CRC would not be those of the data that is there.
bool listLocal(ByteWindow& window, const MemberSink& sink, int64_t from = 0) {
  int64_t at = from;
  while (at < window.size()) {
    // Less than a local header's signature is left: the file ends where a header would stand.
    if (window.size() - at < 4) return false;
    auto signature = window.get(at, 4);
    if (signature.empty() || le32(signature, 0) != kLocalHeader) return true;
    auto fixed = window.get(at, 30);
    if (fixed.empty()) return false;
    const HeaderFields fields(fixed.subspan(4));
    const std::size_t variable = fields.variableLength();
    auto rest = window.get(at + 30, variable);
    if (rest.empty() && variable > 0) return false;
    Member member = fields.member(rest, kUnknownHost);
    const bool zip64 = hasZip64Extra(rest.subspan(fields.nameLength));
    const int64_t dataStart = at + 30 + static_cast<int64_t>(variable);
    int64_t next = 0;
    if ((fields.flags & kDescriptorFlag) != 0 && member.compressed == 0) {
      auto descriptor = findDescriptor(window, dataStart, zip64);
      if (!descriptor) return false;
      member.crc = descriptor->crc;
      member.compressed = descriptor->packed;
      member.uncompressed = descriptor->size;
      next = descriptor->next;
    } else {
      if (member.compressed > window.size() - dataStart) return false;
      next = dataStart + member.compressed;
      if ((fields.flags & kDescriptorFlag) != 0) {
        // The descriptor after known-size data: skip it, signature or not.
        auto probe = window.get(next, 4);
        if (!probe.empty() && le32(probe, 0) == kDataDescriptor) next += 4;
        next += zip64 ? 20 : 12;
        if (next > window.size()) return false;
      }
    }
    if (!sink(std::move(member))) return true;
    if (next <= at) return true;
    at = next;
  }
  // The members end with the file: the central directory and its end record are cut off.
  return false;
}

// The next local header at or after `from`, within `limit` bytes: past a data descriptor or
// other bytes that end a member.
std::optional<int64_t> nextLocalHeader(ByteWindow& window, int64_t from, int64_t limit) {
  for (int64_t at = std::max<int64_t>(from, 0); at + 4 <= window.size() && at < from + limit; ++at) {
    auto signature = window.get(at, 4);
    if (!signature.empty() && le32(signature, 0) == kLocalHeader) return at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> zipEndRecordDisk(Source& source) {
  ByteWindow window(source);
  const auto endAt = findEndRecord(window);
  if (!endAt) return std::nullopt;
  auto record = window.get(*endAt, 22);
  if (record.empty()) return std::nullopt;
  return le16(record, 4);
}

bool listZip(Source& source, const MemberSink& sink) {
  ByteWindow window(source);
  if (auto directory = findDirectory(window, source)) {
    const CentralWalk walk = listCentral(window, source, *directory, sink);
    if (!walk.whole) source.markDamaged();
    // The members the broken-off directory no longer reaches, from their local headers (a data
    // descriptor or padding may stand between the last member listed and the next header).
    if (walk.resumeAt) {
      if (const auto next = nextLocalHeader(window, *walk.resumeAt, 64)) listLocal(window, sink, *next);
    }
    return true;
  }
  auto signature = window.get(0, static_cast<std::size_t>(std::min<int64_t>(8, window.size())));
  if (signature.size() < 4) return false;
  // The first part of a split set starts with a marker (a data descriptor's signature) before
  // its first local header.
  const int64_t first =
      signature.size() == 8 && le32(signature, 0) == kDataDescriptor && le32(signature, 4) == kLocalHeader ? 4 : 0;
  if (le32(signature, static_cast<std::size_t>(first)) != kLocalHeader) return false;
  // Without an end record the archive was cut (a whole ZIP, streamed or not, ends with one);
  // with one whose directory cannot be used, only a member cut off is damage.
  const bool whole = listLocal(window, sink, first);
  if (!whole || !findEndRecord(window)) source.markDamaged();
  return true;
}

}  // namespace kestrun::archive
