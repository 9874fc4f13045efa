#include "byte_ranges.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <unistd.h>

#include "binary_file.h"

namespace platform {

std::vector<ByteRange> joined(std::vector<ByteRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
  std::vector<ByteRange> out;
  for (const ByteRange& r : ranges) {
    if (r.end <= r.begin) continue;
    if (!out.empty() && r.begin <= out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<ByteRange> without(const std::vector<ByteRange>& ranges, const std::vector<ByteRange>& minus) {
  std::vector<ByteRange> out;
  std::size_t m = 0;
  for (const ByteRange& r : ranges) {
    int64_t at = r.begin;
    while (m < minus.size() && minus[m].end <= at) ++m;
    for (std::size_t k = m; k < minus.size() && minus[k].begin < r.end; ++k) {
      if (minus[k].begin > at) out.push_back({at, minus[k].begin});
      at = std::max(at, minus[k].end);
    }
    if (at < r.end) out.push_back({at, r.end});
  }
  return out;
}

bool overlaps(const std::vector<ByteRange>& ranges, int64_t begin, int64_t end) {
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), begin, [](int64_t at, const ByteRange& r) { return at < r.end; });
  return after != ranges.end() && after->begin < end;
}

int64_t blocksOf(const std::vector<ByteRange>& ranges, int64_t blockSize) {
  int64_t blocks = 0;
  for (const ByteRange& r : ranges) blocks += (r.end + blockSize - 1) / blockSize - r.begin / blockSize;
  return blocks;
}

std::vector<ByteRange> dataRangesOf(int fd, int64_t length) {
  std::vector<ByteRange> ranges;
  for (int64_t at = 0; at < length;) {
    const off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only holes from here
      ranges.push_back({at, length});
      break;
    }
    if (data >= length) break;
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > length) hole = static_cast<off_t>(length);
    ranges.push_back({data, hole});
    at = hole;
  }
  return ranges;
}

std::vector<ByteRange> dataRangesOf(const BinaryFile& file, int64_t length) {
  std::vector<ByteRange> ranges;
  for (int64_t at = 1; at <= length;) {
    const std::optional<BinaryFile::DataRun> run = file.dataRunFrom(at);
    if (!run || run->first > length) break;
    ranges.push_back({run->first - 1, std::min(run->end - 1, length)});
    at = run->end;
  }
  return ranges;
}

}  // namespace platform
