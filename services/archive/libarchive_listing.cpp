// The archive formats read through libarchive: the tar family (tar in any compressor
// libarchive undoes itself, and a bare compressed stream) and the formats the services have no
// reader of their own for (cabinet, ISO 9660, cpio and the cpio inside RPM packages, ar and
// Debian packages, xar). Each member's data is read to compute its CRC-32 (a sparse member's
// holes read as zeros); no format here stores one the services could show.
#include "libarchive_listing.h"

#include <zlib.h>

#include <algorithm>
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

int64_t recordRounded(int64_t size) { return size <= 0 ? 0 : ((size + 511) / 512) * 512; }

using FilterSupport = int (*)(struct archive*);

// Whether libarchive undoes a compressor itself; where it would start an outside program for
// it instead, the compressor is not offered.
bool builtIn(const LibarchiveCalls& calls, FilterSupport support) {
  struct archive* probe = calls.readNew();
  const bool inside = probe != nullptr && support(probe) == ARCHIVE_OK;
  calls.readFree(probe);
  return inside;
}

void supportBuiltInFilters(const LibarchiveCalls& calls, struct archive* a) {
  static const std::vector<FilterSupport> filters = [&calls] {
    std::vector<FilterSupport> found;
    for (FilterSupport f :
         {calls.supportFilterGzip, calls.supportFilterBzip2, calls.supportFilterXz, calls.supportFilterLzma,
          calls.supportFilterLzip, calls.supportFilterCompress, calls.supportFilterZstd, calls.supportFilterLz4}) {
      if (builtIn(calls, f)) found.push_back(f);
    }
    return found;
  }();
  for (FilterSupport f : filters) f(a);
}

}  // namespace

bool listWithLibarchive(Source& source, const MemberSink& sink, LibarchiveFormats formats) {
  const LibarchiveCalls* found = libarchiveCalls();
  if (found == nullptr) return false;
  const LibarchiveCalls& la = *found;
  ArchiveHandle handle(la);
  struct archive* a = handle.get();
  if (a == nullptr) return false;
  supportBuiltInFilters(la, a);
  if (formats == LibarchiveFormats::TarFamily) {
    la.supportFormatTar(a);
    la.supportFormatGnutar(a);
    la.supportFormatRaw(a);
  } else {
    la.supportFilterRpm(a);
    la.supportFormatCab(a);
    la.supportFormatIso9660(a);
    la.supportFormatCpio(a);
    la.supportFormatAr(a);
    la.supportFormatXar(a);
  }
  Feed feed{&source};
  la.setCallbackData(a, &feed);
  la.setReadCallback(a, feedRead);
  la.setSkipCallback(a, feedSkip);
  la.setSeekCallback(a, feedSeek);
  if (la.open1(a) != ARCHIVE_OK) return false;

  struct archive_entry* entry = nullptr;
  int result = la.nextHeader(a, &entry);
  if (result != ARCHIVE_OK && result != ARCHIVE_WARN) return false;
  const bool raw = la.format(a) == ARCHIVE_FORMAT_RAW;
  if (raw && la.filterCount(a) <= 1) return false;  // uncompressed and no tar: not ours
  for (;;) {
    Member member;
    const bool directory = !raw && la.entryFiletype(entry) == AE_IFDIR;
    if (!raw) {
      const char* name = la.entryPathname(entry);
      member.name = name != nullptr ? unknownNameToCp437(name) : std::string();
      if (directory && (member.name.empty() || member.name.back() != '/')) member.name += '/';
      if (la.entryMtimeIsSet(entry)) setUnixStamp(member, la.entryMtime(entry));
    }
    // An image's root directory is no member; other formats' directories hold no data of their
    // own to show (an ISO 9660 directory's records are the image's, not a member's).
    if (formats == LibarchiveFormats::Other && directory) {
      if (member.name != "./" && member.name != "/" && !sink(std::move(member))) return true;
      result = la.nextHeader(a, &entry);
      if (result != ARCHIVE_OK && result != ARCHIVE_WARN) return true;
      continue;
    }
    // The CRC over the member's content, block by block as libarchive hands it over. A sparse
    // member's blocks come with gaps between their offsets: the holes, which read as zeros.
    uLong crc = crc32(0, nullptr, 0);
    int64_t stored = 0;   // bytes of data the archive holds
    int64_t reached = 0;  // the content's length so far, holes included
    const void* block = nullptr;
    size_t blockSize = 0;
    la_int64_t offset = 0;
    bool damaged = false, timedOut = false;
    for (unsigned turn = 1;; ++turn) {
      const int got = la.dataBlock(a, &block, &blockSize, &offset);
      if (got == ARCHIVE_EOF) break;
      if (got != ARCHIVE_OK && got != ARCHIVE_WARN) {
        damaged = true;
        break;
      }
      if (offset > reached) crc = crcWithZeros(crc, offset - reached);
      crc = crc32(crc, static_cast<const Bytef*>(block), static_cast<uInt>(blockSize));
      stored += static_cast<int64_t>(blockSize);
      reached = std::max<int64_t>(reached, offset + static_cast<int64_t>(blockSize));
      if (turn % 64 == 0 && source.pastDeadline()) {
        timedOut = true;
        break;
      }
    }
    const bool sized = !raw && la.entrySizeIsSet(entry);
    const bool sparse = !raw && (la.entrySparseCount(entry) > 0 || reached > stored);
    if (!damaged && !timedOut && sparse && sized && la.entrySize(entry) > reached) {
      crc = crcWithZeros(crc, la.entrySize(entry) - reached);  // a hole at the end
    }
    member.crc = timedOut ? 0 : static_cast<uint32_t>(crc);
    if (raw) {
      member.uncompressed = stored;
      member.compressed = source.size();
    } else {
      member.uncompressed = sized ? la.entrySize(entry) : reached;
      // The room the member takes: in a tar its stored data in whole records (for a sparse
      // member less than its size); in the other formats its data.
      const int64_t data = sparse ? stored : member.uncompressed;
      member.compressed = formats == LibarchiveFormats::TarFamily ? recordRounded(data) : data;
    }
    if (timedOut) source.markCutByTime();
    if (!sink(std::move(member)) || damaged || raw || timedOut) return true;
    result = la.nextHeader(a, &entry);
    if (result != ARCHIVE_OK && result != ARCHIVE_WARN) return true;
  }
}

bool listOtherFormats(Source& source, const MemberSink& sink) {
  return listWithLibarchive(source, sink, LibarchiveFormats::Other);
}

}  // namespace kestrun::archive
