// The archive formats read through libarchive: the tar family (tar in any compressor
// libarchive undoes itself, and a bare compressed stream) and the formats the services have no
// reader of their own for (cabinet, ISO 9660, cpio and the cpio inside RPM packages, ar and
// Debian packages, xar). Each member's data is read to compute its CRC-32 (a sparse member's
// holes read as zeros); no format here stores one the services could show.
#include "libarchive_listing.h"

#include <locale.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

#include "libarchive_calls.h"
#include "member_text.h"

namespace kestrun::archive {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

struct Feed {
  Source* source;
  int64_t position = 0;
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kBlock);
};

la_ssize_t feedRead(struct archive*, void* data, const void** block) {
  auto* feed = static_cast<Feed*>(data);
  const std::size_t got = feed->source->readAt(feed->position, feed->buffer);
  feed->position += static_cast<int64_t>(got);
  *block = feed->buffer.data();
  return static_cast<la_ssize_t>(got);
}

la_int64_t feedSkip(struct archive*, void* data, la_int64_t request) {
  auto* feed = static_cast<Feed*>(data);
  const int64_t left = feed->source->size() - feed->position;
  const int64_t step = std::max<int64_t>(0, std::min<int64_t>(request, left));
  feed->position += step;
  return step;
}

la_int64_t feedSeek(struct archive*, void* data, la_int64_t offset, int whence) {
  auto* feed = static_cast<Feed*>(data);
  int64_t target = offset;
  if (whence == SEEK_CUR) target = feed->position + offset;
  else if (whence == SEEK_END) target = feed->source->size() + offset;
  if (target < 0) return ARCHIVE_FATAL;
  feed->position = std::min(target, feed->source->size());
  return feed->position;
}

class ArchiveHandle {
 public:
  explicit ArchiveHandle(const LibarchiveCalls& calls) : calls_(calls), handle_(calls.readNew()) {}
  ~ArchiveHandle() { calls_.readFree(handle_); }
  ArchiveHandle(const ArchiveHandle&) = delete;
  ArchiveHandle& operator=(const ArchiveHandle&) = delete;
  struct archive* get() const {
    return handle_;
  }

 private:
  const LibarchiveCalls& calls_;
  struct archive* handle_;
};

// The CRC after `count` more zero bytes.
uLong crcWithZeros(uLong crc, int64_t count) {
  static const std::vector<uint8_t> zeros(kBlock);
  // The CRC of `count` zeros on their own, built from a block of zeros by doubling, then
  // joined to what came before.
  const auto tail = static_cast<uInt>(count % static_cast<int64_t>(kBlock));
  uLong ofZeros = crc32(0, zeros.data(), tail);
  int64_t length = tail;
  uLong power = crc32(0, zeros.data(), static_cast<uInt>(kBlock));
  int64_t powerLength = static_cast<int64_t>(kBlock);
  for (int64_t blocks = count / static_cast<int64_t>(kBlock); blocks > 0; blocks >>= 1) {
    if ((blocks & 1) != 0) {
      ofZeros = crc32_combine64(ofZeros, power, powerLength);
      length += powerLength;
    }
    if (blocks > 1) {
      power = crc32_combine64(power, power, powerLength);
      powerLength *= 2;
    }
  }
  return crc32_combine64(crc, ofZeros, length);
}

// The longest run of zeros that ends a tar: two records, padded to the largest blocking
// factor that tar writers use (2,048 records).
constexpr int64_t kLongestTarEnd = int64_t{1} << 20;

int64_t recordRounded(int64_t size) { return size <= 0 ? 0 : ((size + 511) / 512) * 512; }

using FilterSupport = int (*)(struct archive*);

// Whether libarchive undoes a compressor itself; where it would start an outside program for
// it instead (or an older libarchive has no such call), the compressor is not offered.
bool builtIn(const LibarchiveCalls& calls, FilterSupport support) {
  if (support == nullptr) return false;
  struct archive* probe = calls.readNew();
  const bool inside = probe != nullptr && support(probe) == ARCHIVE_OK;
  calls.readFree(probe);
  return inside;
}

FilterSupport filterFor(const LibarchiveCalls& calls, Compression compression) {
  switch (compression) {
    case Compression::Gzip: return calls.supportFilterGzip;
    case Compression::Bzip2: return calls.supportFilterBzip2;
    case Compression::Xz: return calls.supportFilterXz;
    case Compression::Lzma: return calls.supportFilterLzma;
    case Compression::Lzip: return calls.supportFilterLzip;
    case Compression::Compress: return calls.supportFilterCompress;
    case Compression::Zstd: return calls.supportFilterZstd;
    case Compression::Lz4: return calls.supportFilterLz4;
    case Compression::None: break;
  }
  return nullptr;
}

// The compressors libarchive undoes itself (a probe each: a few microseconds).
std::vector<FilterSupport> builtInFilters(const LibarchiveCalls& calls) {
  std::vector<FilterSupport> found;
  for (Compression c : {Compression::Gzip, Compression::Bzip2, Compression::Xz, Compression::Lzma, Compression::Lzip,
                        Compression::Compress, Compression::Zstd, Compression::Lz4}) {
    const FilterSupport f = filterFor(calls, c);
    if (builtIn(calls, f)) found.push_back(f);
  }
  return found;
}

bool filterAvailable(const LibarchiveCalls& calls, Compression compression) {
  return builtIn(calls, filterFor(calls, compression));
}

// libarchive turns names into the text of the thread's locale (a name it cannot turn so is
// lost, or comes back in another encoding). While a listing runs, the thread's locale is one
// of UTF-8, so names come out the same whatever locale the program runs in.
class Utf8Locale {
 public:
  Utf8Locale() {
    // One locale object for every thread and listing, made once and kept: threads may use the
    // same object at once, and freeing locales while others are made races inside the C library.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) {
      before_ = ::uselocale(utf8);
      set_ = true;
    }
  }
  ~Utf8Locale() {
    if (set_) ::uselocale(before_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

 private:
  locale_t before_ = static_cast<locale_t>(nullptr);
  bool set_ = false;
};

// The member's name as code page 437: libarchive's UTF-8 form of it, or else its bytes.
// libarchive ends the whole process ("No memory") when a name it cannot convert leaves errno at
// ENOMEM, even an ENOMEM left over from an earlier request that failed and was got over (a huge
// read-ahead on a machine with a memory limit), so errno is cleared before each call.
std::string memberName(const LibarchiveCalls& la, struct archive_entry* entry) {
  errno = 0;
  const char* name = la.entryPathnameUtf8 != nullptr ? la.entryPathnameUtf8(entry) : nullptr;
  if (name == nullptr) {
    errno = 0;
    name = la.entryPathname(entry);
  }
  return name != nullptr ? unknownNameToCp437(name) : std::string();
}

// Static libraries' symbol tables and long-name tables are the linker's, no members: "/" and
// "/SYM64/" (GNU), "//" (GNU names), "__.SYMDEF" and "__.SYMDEF SORTED" (BSD).
bool isArIndex(const std::string& name) {
  return name == "/" || name == "//" || name == "/SYM64/" || name == "__.SYMDEF" || name == "__.SYMDEF SORTED" ||
         name == "__.SYMDEF_64" || name == "__.SYMDEF_64 SORTED";
}

// A header read with a warning that bytes were passed over to find it (cpio's "Skipped 2412
// bytes before finding valid header"): the bytes passed over were a member's damaged header.
bool skippedBytes(const LibarchiveCalls& la, struct archive* a) {
  const char* text = la.errorString != nullptr ? la.errorString(a) : nullptr;
  return text != nullptr && std::string_view(text).starts_with("Skipped ");
}

// Does a cabinet keep its data uncompressed, so that each member takes exactly its size? Every
// folder's compression type (the low four bits) must be 0, none.
bool cabinetUncompressed(Source& source) {
  std::array<uint8_t, 40> header{};
  if (source.readAt(0, header) != header.size()) return false;
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned>(header[at]) | (static_cast<unsigned>(header[at + 1]) << 8);
  };
  const unsigned folders = word(26);
  const unsigned flags = word(30);
  int64_t at = 36;
  unsigned folderReserve = 0;
  if ((flags & 0x0004) != 0) {  // reserved areas: their sizes, then the header's own
    at += 4 + static_cast<int64_t>(word(36));
    folderReserve = header[38];
  }
  for (unsigned i = 0; i < folders; ++i) {
    std::array<uint8_t, 8> folder{};
    if (source.readAt(at, folder) != folder.size()) return false;
    if ((folder[6] & 0x0F) != 0) return false;
    at += 8 + folderReserve;
  }
  return true;
}

enum class Pass { Archive, Stream };

bool listPass(Source& source, const MemberSink& sink, LibarchiveFormats formats, const LibarchiveCalls& la, Pass pass);

}  // namespace

Compression compressionOf(std::span<const uint8_t> lead) {
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    return lead.size() >= magic.size() && std::equal(magic.begin(), magic.end(), lead.begin());
  };
  if (starts({0x1F, 0x8B})) return Compression::Gzip;
  if (starts({'B', 'Z', 'h'})) return Compression::Bzip2;
  if (starts({0xFD, '7', 'z', 'X', 'Z', 0x00})) return Compression::Xz;
  if (starts({'L', 'Z', 'I', 'P'})) return Compression::Lzip;
  if (starts({0x1F, 0x9D})) return Compression::Compress;
  if (starts({0x28, 0xB5, 0x2F, 0xFD})) return Compression::Zstd;
  if (starts({0x04, 0x22, 0x4D, 0x18}) || starts({0x02, 0x21, 0x4C, 0x18})) return Compression::Lz4;
  // lzma-alone: properties 0x5D and a dictionary size of a power of two, or an unknown size.
  if (lead.size() >= 13 && lead[0] == 0x5D && lead[1] == 0x00 && lead[2] == 0x00) return Compression::Lzma;
  return Compression::None;
}

namespace {

// Offers libarchive the compressors it undoes itself and the formats of this pass, and opens the
// handle on the source through `feed`. False when libarchive takes none of them.
bool openOn(struct archive* a, Feed& feed, LibarchiveFormats formats, const LibarchiveCalls& la, Pass pass) {
  for (FilterSupport f : builtInFilters(la)) f(a);
  auto offer = [a](FilterSupport support) {
    if (support != nullptr) support(a);
  };
  if (pass == Pass::Stream) {
    offer(la.supportFormatRaw);
  } else if (formats == LibarchiveFormats::TarFamily) {
    offer(la.supportFormatTar);
    offer(la.supportFormatGnutar);
    offer(la.supportFormatRaw);
  } else {
    offer(la.supportFilterRpm);
    offer(la.supportFormatCab);
    offer(la.supportFormatIso9660);
    offer(la.supportFormatCpio);
    offer(la.supportFormatAr);
    offer(la.supportFormatXar);
  }
  la.setCallbackData(a, &feed);
  la.setReadCallback(a, feedRead);
  la.setSkipCallback(a, feedSkip);
  la.setSeekCallback(a, feedSeek);
  return la.open1(a) == ARCHIVE_OK;
}

// What the first header read says of the bytes.
enum class Start {
  Members,   // a member is current
  NotOurs,   // none of the formats asked for
  Damaged,   // a format (or a compression) that is ours, damaged before its first member
  AsStream,  // a compressed stream that reads as an empty tar: to be read again as a stream
};

Start judgeStart(int result, struct archive* a, LibarchiveFormats formats, const LibarchiveCalls& la, Pass pass) {
  const bool compressed = la.filterCount(a) > 1;
  // A compressed stream that starts with a zero block reads as an empty tar: it is one member
  // unless it is only an empty tar's end records.
  if (result == ARCHIVE_EOF && pass == Pass::Archive && formats == LibarchiveFormats::TarFamily && compressed) {
    return Start::AsStream;
  }
  if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
    // A format was recognised (or the bytes were compressed) but its first header cannot be
    // read: the archive is damaged before its first member.
    const int format = la.format(a);
    const bool recognised = (format != 0 && format != ARCHIVE_FORMAT_RAW) || compressed;
    return result != ARCHIVE_EOF && recognised ? Start::Damaged : Start::NotOurs;
  }
  // Uncompressed and no tar: not ours.
  if (la.format(a) == ARCHIVE_FORMAT_RAW && !compressed) return Start::NotOurs;
  return Start::Members;
}

// Moves to the next header; false at the end, or at damage (marked on the source). A header
// found only after bytes were passed over is damage too, but the listing goes on with it.
bool nextMember(struct archive* a, struct archive_entry*& entry, Source& source, const LibarchiveCalls& la) {
  const int result = la.nextHeader(a, &entry);
  if (result == ARCHIVE_EOF) return false;
  if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
    source.markDamaged();
    return false;
  }
  if (result == ARCHIVE_WARN && skippedBytes(la, a)) source.markDamaged();
  return true;
}

// A member's data as libarchive hands it over, block by block.
struct MemberData {
  uLong crc = crc32(0, nullptr, 0);  // over the content, a sparse member's holes as zeros
  int64_t stored = 0;                // bytes of data the archive holds
  int64_t reached = 0;               // the content's length, holes included
  bool allZeros = true;              // (read in a stream pass only)
  bool damaged = false;              // the data ends early or cannot be read
  bool timedOut = false;             // the source's deadline passed first
};

MemberData readData(struct archive* a, Source& source, const LibarchiveCalls& la, Pass pass) {
  MemberData data;
  const void* block = nullptr;
  size_t blockSize = 0;
  la_int64_t offset = 0;
  for (unsigned turn = 1;; ++turn) {
    const int got = la.dataBlock(a, &block, &blockSize, &offset);
    if (got == ARCHIVE_EOF) break;
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
      data.damaged = true;
      break;
    }
    // A sparse member's blocks come with gaps between their offsets: the holes.
    if (offset > data.reached) data.crc = crcWithZeros(data.crc, offset - data.reached);
    data.crc = crc32(data.crc, static_cast<const Bytef*>(block), static_cast<uInt>(blockSize));
    if (data.allZeros && pass == Pass::Stream) {
      const auto* bytes = static_cast<const uint8_t*>(block);
      data.allZeros = std::all_of(bytes, bytes + blockSize, [](uint8_t b) { return b == 0; });
    }
    data.stored += static_cast<int64_t>(blockSize);
    data.reached = std::max<int64_t>(data.reached, offset + static_cast<int64_t>(blockSize));
    if (turn % 64 == 0 && source.pastDeadline()) {
      data.timedOut = true;
      break;
    }
  }
  return data;
}

// The listing of one archive (or stream) that libarchive has opened, its first header current.
class PassListing {
 public:
  PassListing(struct archive* a, Source& source, LibarchiveFormats formats, const LibarchiveCalls& la, Pass pass)
      : a_(a), source_(source), formats_(formats), la_(la), pass_(pass) {
    raw_ = la.format(a) == ARCHIVE_FORMAT_RAW;
    ar_ = (la.format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_AR;
    // The room a member takes is its size where the members are kept uncompressed; where they
    // are packed together (a compressed cabinet's folders, an RPM's payload) the archive holds
    // no figure of a member's own.
    const bool cabinet = (la.format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_CAB;
    packedKnown_ = formats == LibarchiveFormats::TarFamily ||
                   (la.filterCount(a) <= 1 && (!cabinet || cabinetUncompressed(source)));
  }

  // Gives each member to the sink, from the current header on.
  void run(struct archive_entry* entry, const MemberSink& sink) {
    for (;;) {
      Member member;
      const bool directory = !raw_ && la_.entryFiletype(entry) == AE_IFDIR;
      if (!raw_) {
        member.name = memberName(la_, entry);
        if (directory && (member.name.empty() || member.name.back() != '/')) member.name += '/';
        if (la_.entryMtimeIsSet(entry)) setUnixStamp(member, la_.entryMtime(entry));
      }
      // An image's root directory is no member; other formats' directories hold no data of
      // their own to show (an ISO 9660 directory's records are the image's, not a member's).
      // Nor are a static library's symbol and name tables.
      const bool index = ar_ && isArIndex(member.name);
      if ((formats_ == LibarchiveFormats::Other && directory) || index) {
        if (!index && member.name != "./" && member.name != "/" && !sink(std::move(member))) return;
        if (!nextMember(a_, entry, source_, la_)) return;
        continue;
      }
      const MemberData data = readData(a_, source_, la_, pass_);
      if (!withData(member, entry, data)) return;
      if (data.timedOut) source_.markCutByTime();
      if (!sink(std::move(member)) || raw_ || data.timedOut) return;
      if (!nextMember(a_, entry, source_, la_)) return;
    }
  }

 private:
  // Fills in the member's CRC and sizes from its data; false when the listing ends here (the
  // data is damaged, or the stream is only an empty tar's end records).
  bool withData(Member& member, struct archive_entry* entry, MemberData data) {
    const bool sized = !raw_ && la_.entrySizeIsSet(entry);
    const bool sparse =
        !raw_ && ((la_.entrySparseCount != nullptr && la_.entrySparseCount(entry) > 0) || data.reached > data.stored);
    const bool whole = !data.damaged && !data.timedOut;
    if (whole && sparse && sized && la_.entrySize(entry) > data.reached) {
      data.crc = crcWithZeros(data.crc, la_.entrySize(entry) - data.reached);  // a hole at the end
    }
    // Data that ends before the member's stated size is damage too, however the format says it.
    if (whole && !sparse && sized && data.reached < la_.entrySize(entry)) data.damaged = true;
    if (data.damaged) {
      // The member's data ends early: no CRC or size of it would be true, so the listing ends
      // with the members before it.
      source_.markDamaged();
      return false;
    }
    // An empty tar: its end records, padded to a block of at most a megabyte. A longer stream
    // of zeros is a member (an empty disk image).
    if (pass_ == Pass::Stream && data.allZeros && !data.timedOut && data.stored % 512 == 0 &&
        data.stored <= kLongestTarEnd) {
      return false;
    }
    member.crc = data.timedOut ? 0 : static_cast<uint32_t>(data.crc);
    if (data.timedOut) member.unknown |= kUnknownCrc;
    if (raw_) {
      member.uncompressed = data.stored;
      member.compressed = source_.size();
      return true;
    }
    member.uncompressed = sized ? la_.entrySize(entry) : data.reached;
    // The room the member takes: in a tar its stored data in whole records (for a sparse member
    // less than its size); in the other formats its data.
    const int64_t room = sparse ? data.stored : member.uncompressed;
    member.compressed = formats_ == LibarchiveFormats::TarFamily ? recordRounded(room) : room;
    if (!packedKnown_) {
      member.compressed = 0;
      member.unknown |= kUnknownCompressed;
    }
    return true;
  }

  struct archive* a_;
  Source& source_;
  LibarchiveFormats formats_;
  const LibarchiveCalls& la_;
  Pass pass_;
  bool raw_ = false;
  bool ar_ = false;
  bool packedKnown_ = true;
};

bool listPass(Source& source, const MemberSink& sink, LibarchiveFormats formats, const LibarchiveCalls& la, Pass pass) {
  ArchiveHandle handle(la);
  struct archive* a = handle.get();
  if (a == nullptr) return false;
  Feed feed{&source};
  if (!openOn(a, feed, formats, la, pass)) return false;
  struct archive_entry* entry = nullptr;
  const int result = la.nextHeader(a, &entry);
  switch (judgeStart(result, a, formats, la, pass)) {
    case Start::NotOurs: return false;
    case Start::AsStream: return listPass(source, sink, formats, la, Pass::Stream);
    case Start::Damaged: source.markDamaged(); return true;
    case Start::Members: break;
  }
  if (result == ARCHIVE_WARN && skippedBytes(la, a)) source.markDamaged();
  PassListing(a, source, formats, la, pass).run(entry, sink);
  return true;
}

}  // namespace

namespace {

Compression compressionOfSource(Source& source) {
  std::array<uint8_t, 16> lead{};
  const std::size_t got = source.readAt(0, lead);
  return compressionOf(std::span<const uint8_t>(lead.data(), got));
}

// ASCII cpio (newc "070701", "070702"; odc "070707"): do its headers follow one another up to
// the "TRAILER!!!" that ends it? libarchive passes over a damaged header (or ends at one)
// without always saying so. Other formats, and binary cpio, are taken as libarchive read them.
bool cpioWalksToItsTrailer(Source& source) {
  std::array<uint8_t, 110> header{};
  if (source.readAt(0, header) < 6) return true;
  const std::string magic(reinterpret_cast<const char*>(header.data()), 6);
  const bool newc = magic == "070701" || magic == "070702";
  if (!newc && magic != "070707") return true;
  auto number = [&](std::size_t at, std::size_t digits, unsigned base) -> std::optional<uint64_t> {
    uint64_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      const char c = static_cast<char>(header[i]);
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                               : 99;
      if (digit >= static_cast<int>(base)) return std::nullopt;
      value = value * base + static_cast<uint64_t>(digit);
    }
    return value;
  };
  const std::size_t headerSize = newc ? 110 : 76;
  const int64_t align = newc ? 4 : 1;
  auto aligned = [&](int64_t at) { return (at + align - 1) / align * align; };
  int64_t at = 0;
  while (at < source.size()) {
    if (source.readAt(at, std::span<uint8_t>(header.data(), headerSize)) != headerSize) return false;
    if (std::string_view(reinterpret_cast<const char*>(header.data()), 6) != magic) return false;
    const auto nameSize = newc ? number(94, 8, 16) : number(59, 6, 8);
    const auto fileSize = newc ? number(54, 8, 16) : number(65, 11, 8);
    if (!nameSize || !fileSize || *nameSize == 0 || *nameSize > 4096) return false;
    std::string name(static_cast<std::size_t>(*nameSize - 1), '\0');
    if (source.readAt(at + static_cast<int64_t>(headerSize),
                      std::span<uint8_t>(reinterpret_cast<uint8_t*>(name.data()), name.size())) != name.size()) {
      return false;
    }
    if (name == "TRAILER!!!") return true;
    const int64_t data = aligned(at + static_cast<int64_t>(headerSize + *nameSize));
    if (*fileSize > static_cast<uint64_t>(source.size() - data)) return false;
    at = aligned(data + static_cast<int64_t>(*fileSize));
  }
  return false;
}

}  // namespace

bool listWithLibarchive(Source& source, const MemberSink& sink, LibarchiveFormats formats,
                        const LibarchiveCalls* calls) {
  if (formats == LibarchiveFormats::TarFamily) {
    const Compression compression = compressionOfSource(source);
    if (compression != Compression::None && (calls == nullptr || !filterAvailable(*calls, compression))) {
      // Compressed bytes that only libarchive would undo, and it cannot.
      source.markNeedsLibrary();
      return true;
    }
  }
  if (calls == nullptr) return false;
  const Utf8Locale utf8;
  if (listPass(source, sink, formats, *calls, Pass::Archive)) {
    if (formats == LibarchiveFormats::Other && !source.damaged() && !cpioWalksToItsTrailer(source)) {
      source.markDamaged();
    }
    return true;
  }
  if (formats == LibarchiveFormats::TarFamily && compressionOfSource(source) != Compression::None) {
    // Compressed bytes that libarchive undoes but cannot read from (cut off in the first block
    // it reads ahead, or damaged there): a compressed archive, damaged before its first member.
    source.markDamaged();
    return true;
  }
  return false;
}

bool hasContainerSignature(Source& source) {
  std::array<uint8_t, 8> lead{};
  const std::size_t got = source.readAt(0, lead);
  const std::span<const uint8_t> at0(lead.data(), got);
  auto starts = [&](std::string_view magic) {
    return at0.size() >= magic.size() && std::equal(magic.begin(), magic.end(), at0.begin(),
                                                    [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
  };
  // cab: "MSCF" and four reserved zero bytes.
  if (starts("MSCF") && got == 8 && lead[4] == 0 && lead[5] == 0 && lead[6] == 0 && lead[7] == 0) return true;
  if (starts("!<arch>\n") || starts("xar!")) return true;
  if (starts("070701") || starts("070702") || starts("070707")) return true;
  if (got >= 2 && ((lead[0] == 0xC7 && lead[1] == 0x71) || (lead[0] == 0x71 && lead[1] == 0xC7))) {
    // Binary cpio's magic is only two bytes: its header (26 bytes) must also end in a name of
    // the stated length with its NUL, which an LZH header starting with the same bytes lacks.
    std::array<uint8_t, 26> header{};
    if (source.readAt(0, header) == header.size()) {
      const bool little = lead[0] == 0xC7;
      const unsigned low = little ? header[20] : header[21];
      const unsigned high = little ? header[21] : header[20];
      const unsigned nameSize = low | (high << 8);
      std::array<uint8_t, 1> last{};
      if (nameSize >= 1 && nameSize <= 4096 && source.readAt(26 + nameSize - 1, last) == 1 && last[0] == 0 &&
          !(header[2] == '-' && header[3] == 'l')) {
        return true;
      }
    }
  }
  if (got >= 4 && lead[0] == 0xED && lead[1] == 0xAB && lead[2] == 0xEE && lead[3] == 0xDB) return true;  // RPM
  // ISO 9660: the first volume descriptor at sector 16, "CD001" after its type byte.
  std::array<uint8_t, 5> volume{};
  return source.readAt(32769, volume) == volume.size() && std::equal(volume.begin(), volume.end(), "CD001");
}

bool listOtherFormats(Source& source, const MemberSink& sink, LibarchiveLoader libarchive) {
  const LibarchiveCalls* calls = libarchive();
  const bool allReaders = calls != nullptr && calls->supportFormatCab != nullptr &&
                          calls->supportFormatIso9660 != nullptr && calls->supportFormatCpio != nullptr &&
                          calls->supportFormatAr != nullptr && calls->supportFormatXar != nullptr &&
                          calls->supportFilterRpm != nullptr;
  if (calls != nullptr && listWithLibarchive(source, sink, LibarchiveFormats::Other, calls)) return true;
  if (!hasContainerSignature(source)) return false;
  if (allReaders) {
    // A container's signature that libarchive cannot read on from: damaged or cut off.
    source.markDamaged();
    return true;
  }
  // A container that only libarchive reads, and it (or the reader of that format) is missing:
  // the listing says so rather than show what the container holds as the archive.
  source.markNeedsLibrary();
  return true;
}

}  // namespace kestrun::archive
