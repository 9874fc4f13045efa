#include "marker_pass.h"

#include <algorithm>
#include <vector>

#include "marker_filter.h"
#include "run_error.h"

namespace tailwipe {

namespace {

// Where the file holds data, learned one run at a time as the pass moves on.
class DataRuns {
 public:
  DataRuns(PassFile& file, int64_t length) : file_(file), end_(length + 1) {}

  // The run of data [start, end) at or after `position`; start() is the end of the range when
  // only holes follow.
  void findFrom(int64_t position) {
    const std::optional<int64_t> data = file_.nextDataAt(position);
    if (!data || *data >= end_) {
      start_ = stop_ = end_;
    } else {
      start_ = std::max(*data, position);
      // At least one byte, so that the pass always moves on, even on a file changing under it.
      stop_ = std::clamp(file_.nextHoleAt(start_), start_ + 1, end_);
    }
  }
  int64_t start() const { return start_; }
  int64_t stop() const { return stop_; }

 private:
  PassFile& file_;
  const int64_t end_;
  int64_t start_ = 0;
  int64_t stop_ = 0;
};

// A range of file positions [from, to).
struct Range {
  int64_t from;
  int64_t to;
};

[[noreturn]] void fileBecameShorter() { throw platform::RunError(platform::kInputPastEndOfFile); }

}  // namespace

void wipeFile(PassFile& file, int64_t length, const std::function<void(int64_t done)>& blockDone) {
  std::vector<uint8_t> buffer(static_cast<std::size_t>(kBatchBlocks * kBlockSize));
  std::vector<Range> read;    // the runs of data of a batch, as far as they were read
  std::vector<Range> ranges;  // the bytes of a batch to write back
  DataRuns runs(file, length);
  int64_t position = 1;
  do {
    const int64_t batchEnd = position + std::min(kBatchBlocks * kBlockSize, length - position + 1);
    // Read the runs of data of the batch; a batch wholly in a hole holds no marker.
    read.clear();
    int64_t readEnd = batchEnd;  // before it every byte of the batch's data was read
    if (runs.stop() <= position) runs.findFrom(position);
    while (runs.start() < batchEnd) {
      const int64_t from = std::max(runs.start(), position);
      const int64_t to = std::min(runs.stop(), batchEnd);
      const std::span<uint8_t> bytes(buffer.data() + (from - position), static_cast<std::size_t>(to - from));
      const std::size_t got = file.readAt(from, bytes);
      read.push_back({from, from + static_cast<int64_t>(got)});
      if (got != bytes.size()) {
        readEnd = from + static_cast<int64_t>(got);  // the file ends sooner: cut by another process
        break;
      }
      if (runs.stop() >= batchEnd) break;
      runs.findFrom(runs.stop());
    }
    // Asked once a batch, after its reads: only the blocks that still lie wholly inside the file
    // are written back and counted done; a cut anywhere in the batch ends the pass with 62 once
    // the blocks before it are done.
    const int64_t inside = std::min(readEnd, file.length() + 1);
    const int64_t doneEnd = inside >= batchEnd
                                ? batchEnd
                                : position + (std::max<int64_t>(inside, position) - position) / kBlockSize * kBlockSize;
    // The bytes from the first to the last marker of each run, up to the last whole block.
    ranges.clear();
    for (const Range& run : read) {
      const int64_t to = std::min(run.to, doneEnd);
      if (run.from >= to) break;
      const auto offset = static_cast<std::size_t>(run.from - position);
      const ChangedBytes changed =
          wipeMarkers(std::span(buffer.data() + offset, static_cast<std::size_t>(to - run.from)));
      if (!changed.empty())
        ranges.push_back(
            {run.from + static_cast<int64_t>(changed.first), run.from + static_cast<int64_t>(changed.end)});
    }
    bool written = true;
    try {
      for (const Range& range : ranges)
        file.writeAt(range.from, std::span<const uint8_t>(buffer.data() + (range.from - position),
                                                          static_cast<std::size_t>(range.to - range.from)));
    } catch (const platform::RunError&) {
      written = false;
    }
    if (!written) {
      // Write again block by block, so that the blocks before the one that fails count as done.
      for (int64_t block = position; block < doneEnd; block += kBlockSize) {
        const int64_t blockEnd = std::min(block + kBlockSize, doneEnd);
        for (const Range& range : ranges) {
          const int64_t from = std::max(range.from, block);
          const int64_t to = std::min(range.to, blockEnd);
          if (from < to)
            file.writeAt(
                from, std::span<const uint8_t>(buffer.data() + (from - position), static_cast<std::size_t>(to - from)));
        }
        blockDone(blockEnd - 1);
      }
    }
    for (int64_t block = position; written && block < doneEnd; block += kBlockSize)
      blockDone(std::min(block + kBlockSize, doneEnd) - 1);
    if (doneEnd < batchEnd) fileBecameShorter();
    position = batchEnd;
  } while (position <= length);
}

}  // namespace tailwipe
