// RAR 4 (blocks with 16-bit header sizes) and RAR 5 (headers of variable-length numbers). Only
// the headers are read. Archives whose headers are encrypted give nothing to list.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>

#include "archive_reader.h"
#include "byte_window.h"
#include "member_text.h"

namespace kestrun::archive {
namespace {

constexpr std::array<uint8_t, 7> kRar4Signature = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::array<uint8_t, 8> kRar5Signature = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};

// ---- RAR 4 ----

constexpr uint8_t kMainHead = 0x73;
constexpr uint8_t kFileHead = 0x74;
constexpr uint8_t kEndArchive = 0x7B;
constexpr uint16_t kMainEncryptedHeaders = 0x0080;
constexpr uint16_t kEndNextVolume = 0x0001;
constexpr uint16_t kFileSplitBefore = 0x0001;
constexpr uint16_t kFileSplitAfter = 0x0002;
constexpr uint16_t kLongBlock = 0x8000;
constexpr uint16_t kFileLarge = 0x0100;
constexpr uint16_t kFileUnicode = 0x0200;
constexpr uint16_t kFileSalt = 0x0400;
constexpr uint16_t kFileExtTime = 0x1000;
constexpr uint16_t kFileDirectoryMask = 0x00E0;

// A name stored as its 8-bit form, a zero byte and the compact Unicode encoding that refers
// back to the 8-bit form.
std::u16string decodeRarUnicode(std::span<const uint8_t> plain, std::span<const uint8_t> encoded) {
  std::u16string out;
  std::size_t at = 0;
  if (encoded.empty()) return out;
  const uint8_t high = encoded[at++];
  unsigned flags = 0;
  int flagBits = 0;
  const std::size_t limit = 2 * plain.size() + 2;
  while (at < encoded.size() && out.size() < limit) {
    if (flagBits == 0) {
      flags = encoded[at++];
      flagBits = 8;
    }
    switch ((flags >> 6) & 3u) {
      case 0:
        if (at >= encoded.size()) return out;
        out += static_cast<char16_t>(encoded[at++]);
        break;
      case 1:
        if (at >= encoded.size()) return out;
        out += static_cast<char16_t>(encoded[at++] | (high << 8));
        break;
      case 2:
        if (at + 1 >= encoded.size()) return out;
        out += static_cast<char16_t>(encoded[at] | (encoded[at + 1] << 8));
        at += 2;
        break;
      default: {
        if (at >= encoded.size()) return out;
        unsigned length = encoded[at++];
        if ((length & 0x80) != 0) {
          if (at >= encoded.size()) return out;
          const uint8_t correction = encoded[at++];
          for (length = (length & 0x7Fu) + 2; length > 0 && out.size() < plain.size(); --length) {
            out += static_cast<char16_t>(((plain[out.size()] + correction) & 0xFF) | (high << 8));
          }
        } else {
          for (length += 2; length > 0 && out.size() < plain.size(); --length) {
            out += static_cast<char16_t>(plain[out.size()]);
          }
        }
        break;
      }
    }
    flags = (flags << 2) & 0xFFu;
    flagBits -= 2;
  }
  return out;
}

std::string slashes(std::string name) {
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

// A member split across the volumes of a set comes as one header in each volume it spans: the
// first starts it, each later one adds its part of the data, and the last one's CRC is the
// whole file's (the earlier ones hold their part's). A member whose end lies in a volume not
// read is not given: its sizes and CRC would not be whole.
class SplitMembers {
 public:
  explicit SplitMembers(const MemberSink& sink) : sink_(sink) {}
  // Returns false when the sink asks the listing to stop.
  bool add(Member&& member, bool continued, bool continues) {
    if (continued) {
      if (!pending_) return true;  // its start lies in a volume not read
      pending_->compressed += member.compressed;
      pending_->crc = member.crc;
      if (continues) return true;
      Member whole = std::move(*pending_);
      pending_.reset();
      return sink_(std::move(whole));
    }
    pending_.reset();
    if (continues) {
      pending_ = std::move(member);
      return true;
    }
    return sink_(std::move(member));
  }

 private:
  const MemberSink& sink_;
  std::optional<Member> pending_;
};

// Where the next volume of a set starts, past its signature, when the archive says one follows
// the part holding `at`; nullopt when there is none to read (then a missing part is marked on
// the source, when the set knows its name).
std::optional<int64_t> nextVolume(Source& source, int64_t at, std::size_t signature) {
  std::size_t part = 0;
  while (part + 1 < source.parts() && source.partStart(part + 1) <= at) ++part;
  if (part + 1 < source.parts() && source.partSize(part + 1) > 0) {
    return source.partStart(part + 1) + static_cast<int64_t>(signature);
  }
  const std::string name = source.partName(part + 1);
  if (!name.empty()) source.markPartMissing(name);
  return std::nullopt;
}

// A RAR 4 block type, from the marker block (0x72) to the end of the archive (0x7B).
bool isRar4Block(uint8_t type) { return type >= 0x72 && type <= 0x7B; }

// Lists the blocks from `start` (the signature). Returns false when the file ends inside a
// block: its header, or the data a header states, runs past the file's end. A file cut off so
// is not listed (its sizes and CRC would not be those of the data that is there). Archives of
// the oldest versions have no end block and end with their last member's data.
bool listRar4(ByteWindow& window, Source& source, int64_t start, const MemberSink& sink) {
  int64_t at = start + static_cast<int64_t>(kRar4Signature.size());
  SplitMembers members(sink);
  bool sawMain = false;
  while (at < window.size()) {
    auto base = window.get(at, 7);
    if (base.empty()) {
      // The file ends inside a block's first seven bytes.
      const int64_t left = window.size() - at;
      auto some = window.get(at, static_cast<std::size_t>(left));
      return left >= 3 && !some.empty() && !isRar4Block(some[2]);
    }
    const uint8_t type = base[2];
    const uint16_t flags = le16(base, 3);
    const uint16_t headerSize = le16(base, 5);
    if (headerSize < 7) return true;
    auto header = window.get(at, headerSize);
    if (header.empty()) return !isRar4Block(type);
    uint64_t dataSize = 0;
    if ((flags & kLongBlock) != 0 || type == kFileHead) {
      if (headerSize < 11) return true;
      dataSize = le32(header, 7);
    }
    if (type == kMainHead) sawMain = true;
    if (type == kMainHead && (flags & kMainEncryptedHeaders) != 0) {
      source.markEncrypted();  // the names need the password
      return true;
    }
    if (type == kEndArchive) {
      if ((flags & kEndNextVolume) == 0) return true;
      const auto next = nextVolume(source, at, kRar4Signature.size());
      if (!next) return true;
      at = *next;
      continue;
    }
    if (type == kFileHead) {
      if (headerSize < 32) return true;
      Member member;
      member.compressed = le32(header, 7);
      member.uncompressed = le32(header, 11);
      member.crc = le32(header, 16);
      const uint32_t dosTime = le32(header, 20);
      setDosStamp(member, static_cast<uint16_t>(dosTime >> 16), static_cast<uint16_t>(dosTime & 0xFFFF));
      const uint16_t nameSize = le16(header, 26);
      std::size_t field = 32;
      if ((flags & kFileLarge) != 0) {
        if (field + 8 > headerSize) return true;
        member.compressed |= static_cast<int64_t>(le32(header, field) & 0x7FFFFFFF) << 32;
        member.uncompressed |= static_cast<int64_t>(le32(header, field + 4) & 0x7FFFFFFF) << 32;
        dataSize = static_cast<uint64_t>(member.compressed);
        field += 8;
      }
      if (field + nameSize > headerSize) return true;
      if (dataSize > static_cast<uint64_t>(window.size() - at - headerSize)) return false;
      auto rawName = header.subspan(field, nameSize);
      field += nameSize;
      std::string name;
      std::size_t zero = 0;
      while (zero < rawName.size() && rawName[zero] != 0) ++zero;
      if ((flags & kFileUnicode) != 0 && zero < rawName.size()) {
        name = utf8ToCp437Lossy(utf16ToUtf8(decodeRarUnicode(rawName.subspan(0, zero), rawName.subspan(zero + 1))));
      } else if ((flags & kFileUnicode) != 0) {
        name = utf8ToCp437Lossy(std::string(rawName.begin(), rawName.end()));
      } else if (header[15] >= 3) {
        // Unix and later hosts store the bytes of their locale, nowadays UTF-8.
        name = unknownNameToCp437(std::string(rawName.begin(), rawName.end()));
      } else {
        name.assign(rawName.begin(), rawName.end());
      }
      name = slashes(name);
      if ((flags & kFileSalt) != 0) field += 8;
      // The extended time: the modification time's flags say whether to add one second to the
      // two-second DOS field.
      if ((flags & kFileExtTime) != 0 && field + 2 <= headerSize) {
        const unsigned modification = le16(header, field) >> 12;
        if ((modification & 8) != 0 && (modification & 4) != 0) ++member.second;
      }
      if ((flags & kFileDirectoryMask) == kFileDirectoryMask && (name.empty() || name.back() != '/')) name += '/';
      member.name = std::move(name);
      if (!members.add(std::move(member), (flags & kFileSplitBefore) != 0, (flags & kFileSplitAfter) != 0)) return true;
    }
    // Data (of a file, a comment, a recovery record) that runs past the file's end.
    if (dataSize > static_cast<uint64_t>(window.size() - at - headerSize)) return false;
    const int64_t next = at + headerSize + static_cast<int64_t>(dataSize);
    if (next <= at) return true;
    at = next;
  }
  // The file ends after the signature, before any main header: cut off.
  return sawMain;
}

// ---- RAR 5 ----

class VintCursor {
 public:
  explicit VintCursor(std::span<const uint8_t> data) : data_(data) {}
  std::optional<uint64_t> vint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 70 && at_ < data_.size(); shift += 7) {
      const uint8_t b = data_[at_++];
      if (shift < 64) value |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
  }
  std::optional<uint32_t> u32() {
    if (data_.size() - at_ < 4) return std::nullopt;
    const uint32_t v = le32(data_, at_);
    at_ += 4;
    return v;
  }
  std::optional<uint64_t> u64() {
    if (data_.size() - at_ < 8) return std::nullopt;
    const uint64_t v = le64(data_, at_);
    at_ += 8;
    return v;
  }
  std::optional<std::span<const uint8_t>> bytes(uint64_t count) {
    if (count > data_.size() - at_) return std::nullopt;
    auto out = data_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return out;
  }
  std::size_t position() const { return at_; }

 private:
  std::span<const uint8_t> data_;
  std::size_t at_ = 0;
};

constexpr uint64_t kRar5File = 2;
constexpr uint64_t kRar5Encryption = 4;
constexpr uint64_t kRar5End = 5;
constexpr uint64_t kRar5DataContinued = 0x0008;  // header flag: data begun in the volume before
constexpr uint64_t kRar5DataContinues = 0x0010;  // header flag: data goes on in the next volume
constexpr uint64_t kRar5EndNotLastVolume = 0x0001;

// The file-time record of a file header's extra area, when it holds the modification time.
void applyRar5Extra(std::span<const uint8_t> extra, Member& member) {
  VintCursor cursor(extra);
  while (cursor.position() < extra.size()) {
    auto size = cursor.vint();
    if (!size) return;
    const std::size_t recordStart = cursor.position();
    auto record = cursor.bytes(*size);
    if (!record) return;
    VintCursor body(*record);
    auto type = body.vint();
    if (type && *type == 3) {
      auto flags = body.vint();
      if (!flags || (*flags & 2) == 0) continue;
      if ((*flags & 1) != 0) {
        if (auto t = body.u32()) setUnixStamp(member, *t);
      } else {
        if (auto t = body.u64()) setFiletimeStamp(member, *t);
      }
    }
    (void)recordStart;
  }
}

// Lists the headers from `start` (the signature). Returns false when the file ends before the
// end-of-archive header that every RAR 5 archive closes with: inside a header, inside the data
// a header states (that file is not listed), or right after a member.
bool listRar5(ByteWindow& window, Source& source, int64_t start, const MemberSink& sink) {
  int64_t at = start + static_cast<int64_t>(kRar5Signature.size());
  SplitMembers members(sink);
  while (at < window.size()) {
    // CRC32 (4 bytes), then the header size as a number of at most 3 bytes.
    auto lead = window.get(at, static_cast<std::size_t>(std::min<int64_t>(11, window.size() - at)));
    if (lead.size() < 5) return false;
    VintCursor sizeCursor(lead.subspan(4));
    auto headerSize = sizeCursor.vint();
    if (!headerSize) return lead.size() == 11;
    if (*headerSize == 0 || *headerSize > (2u << 20)) return true;
    const int64_t headerStart = at + 4 + static_cast<int64_t>(sizeCursor.position());
    auto header = window.get(headerStart, static_cast<std::size_t>(*headerSize));
    if (header.empty()) return false;
    VintCursor cursor(header);
    auto type = cursor.vint();
    auto flags = cursor.vint();
    if (!type || !flags) return true;
    uint64_t extraSize = 0, dataSize = 0;
    if ((*flags & 1) != 0) {
      auto v = cursor.vint();
      if (!v) return true;
      extraSize = *v;
    }
    if ((*flags & 2) != 0) {
      auto v = cursor.vint();
      if (!v) return true;
      dataSize = *v;
    }
    if (*type == kRar5Encryption) {
      source.markEncrypted();  // the headers after it need the password
      return true;
    }
    if (*type == kRar5End) {
      auto endFlags = cursor.vint();
      if (!endFlags || (*endFlags & kRar5EndNotLastVolume) == 0) return true;
      const auto next = nextVolume(source, at, kRar5Signature.size());
      if (!next) return true;
      at = *next;
      continue;
    }
    const int64_t afterHeader = headerStart + static_cast<int64_t>(*headerSize);
    if (dataSize > static_cast<uint64_t>(window.size() - afterHeader)) return false;
    if (*type == kRar5File) {
      auto fileFlags = cursor.vint();
      auto size = cursor.vint();
      auto attributes = cursor.vint();
      if (!fileFlags || !size || !attributes) return true;
      Member member;
      member.uncompressed = static_cast<int64_t>(std::min<uint64_t>(*size, INT64_MAX));
      member.compressed = static_cast<int64_t>(std::min<uint64_t>(dataSize, INT64_MAX));
      if ((*fileFlags & 2) != 0) {
        auto t = cursor.u32();
        if (!t) return true;
        setUnixStamp(member, *t);
      }
      if ((*fileFlags & 4) != 0) {
        auto crc = cursor.u32();
        if (!crc) return true;
        member.crc = *crc;
      }
      auto compression = cursor.vint();
      auto host = cursor.vint();
      auto nameLength = cursor.vint();
      if (!compression || !host || !nameLength) return true;
      auto name = cursor.bytes(*nameLength);
      if (!name) return true;
      member.name = utf8ToCp437Lossy(std::string(name->begin(), name->end()));
      if ((*fileFlags & 1) != 0 && (member.name.empty() || member.name.back() != '/')) member.name += '/';
      if (extraSize > 0 && extraSize <= header.size())
        applyRar5Extra(header.subspan(header.size() - extraSize), member);
      if (!members.add(std::move(member), (*flags & kRar5DataContinued) != 0, (*flags & kRar5DataContinues) != 0)) {
        return true;
      }
    }
    const int64_t next = afterHeader + static_cast<int64_t>(dataSize);
    if (next <= at) return true;
    at = next;
  }
  return false;
}

// Is there a RAR 4 main header, with its CRC, right after a signature at `at`?
bool rar4MainFollows(ByteWindow& window, int64_t at) {
  const int64_t header = at + static_cast<int64_t>(kRar4Signature.size());
  auto base = window.get(header, 7);
  if (base.empty() || base[2] != kMainHead || le16(base, 5) < 13) return false;
  auto whole = window.get(header, le16(base, 5));
  if (whole.empty()) return false;
  const auto crc = static_cast<uint32_t>(::crc32(0, whole.data() + 2, static_cast<uInt>(whole.size() - 2)));
  return (crc & 0xFFFF) == le16(base, 0);
}

// Is there a RAR 5 main header (type 1), with its CRC, right after a signature at `at`?
bool rar5MainFollows(ByteWindow& window, int64_t at) {
  const int64_t header = at + static_cast<int64_t>(kRar5Signature.size());
  auto lead = window.get(header, 7);
  if (lead.empty()) return false;
  VintCursor sizeCursor(lead.subspan(4));
  auto size = sizeCursor.vint();
  if (!size || *size == 0 || *size > 1024) return false;
  const std::size_t covered = sizeCursor.position() + static_cast<std::size_t>(*size);
  auto body = window.get(header + 4, covered);
  if (body.empty()) return false;
  VintCursor cursor(body.subspan(sizeCursor.position()));
  auto type = cursor.vint();
  return type && *type == 1 &&
         static_cast<uint32_t>(::crc32(0, body.data(), static_cast<uInt>(body.size()))) == le32(lead, 0);
}

constexpr int64_t kLongestStub = 2 << 20;

}  // namespace

bool listRarSfx(Source& source, const MemberSink& sink) {
  ByteWindow window(source);
  auto start = window.get(0, 4);
  if (start.empty()) return false;
  const bool executable = (start[0] == 'M' && start[1] == 'Z') ||
                          (start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F');
  if (!executable) return false;
  const int64_t end = std::min<int64_t>(window.size(), kLongestStub + 8);
  auto stub = window.get(0, static_cast<std::size_t>(end));
  if (stub.empty()) return false;
  for (int64_t at = 1; at + 8 <= end; ++at) {
    const auto here = stub.subspan(static_cast<std::size_t>(at), 8);
    if (here[0] != 'R' || here[1] != 'a' || here[2] != 'r' || here[3] != '!') continue;
    if (std::equal(kRar5Signature.begin(), kRar5Signature.end(), here.begin()) && rar5MainFollows(window, at)) {
      if (!listRar5(window, source, at, sink)) source.markDamaged();
      return true;
    }
    if (std::equal(kRar4Signature.begin(), kRar4Signature.end(), here.begin()) && rar4MainFollows(window, at)) {
      if (!listRar4(window, source, at, sink)) source.markDamaged();
      return true;
    }
    stub = window.get(0, static_cast<std::size_t>(end));  // the checks above may have moved the window
  }
  return false;
}

bool listRar(Source& source, const MemberSink& sink) {
  ByteWindow window(source);
  // Up to eight bytes: a RAR 4 signature alone is seven.
  auto start = window.get(0, static_cast<std::size_t>(std::min<int64_t>(8, window.size())));
  if (start.size() < kRar4Signature.size()) return false;
  if (start.size() == kRar5Signature.size() &&
      std::equal(kRar5Signature.begin(), kRar5Signature.end(), start.begin())) {
    if (!listRar5(window, source, 0, sink)) source.markDamaged();
    return true;
  }
  if (std::equal(kRar4Signature.begin(), kRar4Signature.end(), start.begin())) {
    if (!listRar4(window, source, 0, sink)) source.markDamaged();
    return true;
  }
  return false;
}

}  // namespace kestrun::archive
