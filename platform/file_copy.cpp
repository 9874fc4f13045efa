#include "file_copy.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "new_file.h"
#include "run_error.h"

namespace platform {

namespace {

bool allZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// A file past the process's file-size limit could not be written to its end.
void requireFileSizeLimit(int64_t length) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  if (static_cast<uint64_t>(length) > static_cast<uint64_t>(limit.rlim_cur)) throw RunError(kDiskFull, EFBIG);
}

// The disk that holds `fd` must have room for `ranges` where they are not in `present` (blocks
// the file holds already): 61 otherwise.
void requireFreeSpace(int fd, const std::vector<ByteRange>& ranges, const std::vector<ByteRange>& present = {}) {
  struct statvfs disk {};
  // A file system that reports no size at all (FUSE drivers may give 0 blocks in all) says
  // nothing of its free room: the writes find out.
  if (ranges.empty() || ::fstatvfs(fd, &disk) != 0 || disk.f_frsize == 0 || disk.f_blocks == 0) return;
  const auto blockSize = static_cast<int64_t>(disk.f_frsize);
  const uint64_t free = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  const int64_t needed = blocksOf(without(ranges, present), blockSize);
  // And a little for the blocks a file system without extents spends on mapping them.
  if (static_cast<uint64_t>(needed + needed / 256 + 16) > free) throw RunError(kDiskFull, ENOSPC);
}

// Reserves the disk blocks under `ranges`, which the file `fd` holds none of yet, so that writing
// them cannot run out of room. Throws 61 when the disk or the quota cannot give them all, and
// then gives back what it took: the ranges read as zero bytes before and after. Where the file
// system reserves nothing, the free-space check is all there is.
void reserveBlocks(int fd, const std::vector<ByteRange>& ranges) {
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const ByteRange& r = ranges[i];
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(r.begin), static_cast<off_t>(r.end - r.begin)) == 0)
      continue;
    const int failure = errno;
    if (failure != ENOSPC && failure != EDQUOT && failure != EFBIG) return;  // nothing reserved here
    for (std::size_t k = 0; k <= i; ++k)
      ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(ranges[k].begin),
                  static_cast<off_t>(ranges[k].end - ranges[k].begin));
    throwErrno(failure);
  }
}

// Makes the bytes of `ranges` of the file `fd` zero: a hole where the file system can make one
// (which frees the blocks), else zero bytes written over blocks the file holds already.
void zeroRanges(int fd, const std::vector<ByteRange>& ranges) {
  const std::vector<uint8_t> zeros(kCopyChunkBytes, 0);
  for (const ByteRange& r : ranges) {
    if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(r.begin),
                    static_cast<off_t>(r.end - r.begin)) == 0)
      continue;
    for (int64_t at = r.begin; at < r.end;) {
      const auto piece = static_cast<std::size_t>(std::min<int64_t>(r.end - at, kCopyChunkBytes));
      writeAllAt(fd, std::span(zeros.data(), piece), at);
      at += static_cast<int64_t>(piece);
    }
  }
}

// Copies the bytes of `ranges` (sorted, joined, inside the first `length` bytes) from `source`
// into the file `fd` at the same offsets, in pieces of at most 32,000 bytes; a piece of zero
// bytes is left out where the file holds no data (`present` lists where it does), so a hole stays
// a hole. With `stoppable`, a held end signal stops the copy. The length the copy has: `length`,
// or where the source now ends when another program cut it meanwhile.
int64_t copyRanges(BinaryFile& source, int fd, const std::vector<ByteRange>& ranges, int64_t length,
                   const std::vector<ByteRange>& present, const HeldEndSignals& held, bool stoppable) {
  std::vector<uint8_t> chunk(kCopyChunkBytes);
  for (const ByteRange& r : ranges) {
    for (int64_t at = r.begin; at < r.end;) {
      if (stoppable && held.arrived()) throwErrno(EINTR);
      const auto want = static_cast<std::size_t>(std::min<int64_t>(r.end - at, kCopyChunkBytes));
      const std::size_t got = source.readAt(at + 1, std::span(chunk.data(), want));
      const std::span<const uint8_t> piece(chunk.data(), got);
      if (!allZero(piece) || overlaps(present, at, at + static_cast<int64_t>(got))) writeAllAt(fd, piece, at);
      if (got < want) return at + static_cast<int64_t>(got);
      at += static_cast<int64_t>(got);
    }
  }
  return length;
}

// The patches go over the copy (as far as its `length` reaches), which then gets its length and
// goes to the disk.
void finishCopy(int fd, int64_t length, const std::vector<BytePatch>& patches) {
  for (const BytePatch& patch : patches) {
    if (patch.offset >= length) continue;
    const auto inFile =
        static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(patch.bytes.size()), length - patch.offset));
    writeAllAt(fd, patch.bytes.first(inFile), patch.offset);
  }
  // A file system that refuses to set a length (some FUSE drivers) is asked only when the copy's
  // length is not already the one wanted.
  struct stat now {};
  if (::fstat(fd, &now) != 0 || now.st_size != length) setLengthOf(fd, length);
  flushToDisk(fd);
}

}  // namespace

CopyPlan planCopy(const BinaryFile& source, std::vector<BytePatch> patches) {
  CopyPlan plan;
  plan.length = source.length();
  plan.written = dataRangesOf(source, plan.length);
  for (const BytePatch& patch : patches)
    if (patch.offset < plan.length)
      plan.written.push_back(
          {patch.offset, std::min(patch.offset + static_cast<int64_t>(patch.bytes.size()), plan.length)});
  plan.written = joined(std::move(plan.written));
  plan.patches = std::move(patches);
  return plan;
}

BinaryFile copyToNewFile(BinaryFile& source, const CopyPlan& plan, const std::string& targetHost, mode_t rights,
                         const HeldEndSignals& held, const std::function<void()>& starting) {
  NewFile built(folderOf(targetHost), targetHost, NewFile::Kind::Unnamed, rights);
  requireFileSizeLimit(plan.length);
  requireFreeSpace(built.descriptor(), plan.written);
  starting();
  const int64_t copied = copyRanges(source, built.descriptor(), plan.written, plan.length, {}, held, true);
  finishCopy(built.descriptor(), copied, plan.patches);
  // A signal held back until now (it may have come during the flush to the disk) drops the copy
  // instead of letting it take the name.
  if (held.arrived()) throwErrno(EINTR);
  built.name(targetHost);
  syncFolder(folderOf(targetHost));
  return BinaryFile::adopt(built.release(), targetHost, false);
}

BinaryFile copyIntoFile(BinaryFile& source, const CopyPlan& plan, FileDescriptor existing,
                        const std::string& targetHost, const HeldEndSignals& held,
                        const std::function<void()>& starting) {
  struct stat old {};
  if (::fstat(existing.get(), &old) != 0) throwErrno(errno);
  // Refused before the first byte changes when the copy cannot be finished: the free-space check,
  // the reservation and the copy count the same bytes, those of `written` the file does not hold
  // blocks for yet.
  requireFileSizeLimit(plan.length);
  const std::vector<ByteRange> present =
      joined(dataRangesOf(existing.get(), std::max<int64_t>(old.st_size, plan.length)));
  requireFreeSpace(existing.get(), plan.written, present);
  reserveBlocks(existing.get(), without(plan.written, present));
  starting();
  // The old data where the source has holes goes first, which frees its blocks.
  std::vector<ByteRange> inFile;
  for (const ByteRange& r : present)
    if (r.begin < plan.length) inFile.push_back({r.begin, std::min(r.end, plan.length)});
  zeroRanges(existing.get(), without(inFile, plan.written));
  const int64_t copied = copyRanges(source, existing.get(), plan.written, plan.length, present, held, false);
  finishCopy(existing.get(), copied, plan.patches);
  return BinaryFile::adopt(existing.release(), targetHost, false);
}

std::string folderOf(const std::string& hostPath) {
  const auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

void syncFolder(const std::string& folder) {
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) flushToDisk(fd.get());
}

}  // namespace platform
