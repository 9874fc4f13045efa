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
    // Asked after the map, so that a file cut before it was read is seen here.
    readableEnd_ = file_.length() + 1;
  }
  int64_t start() const { return start_; }
  int64_t stop() const { return stop_; }
  // One past the file's last byte when the map was last read.
  int64_t readableEnd() const { return readableEnd_; }

 private:
  PassFile& file_;
  const int64_t end_;
  int64_t start_ = 0;
  int64_t stop_ = 0;
  int64_t readableEnd_ = 0;
};

[[noreturn]] void fileBecameShorter() { throw platform::RunError(platform::kInputPastEndOfFile); }

}  // namespace

void wipeFile(PassFile& file, int64_t length, const std::function<void(int64_t done)>& blockDone) {
  std::vector<uint8_t> buffer(static_cast<std::size_t>(kBlockSize));
  DataRuns runs(file, length);
  int64_t position = 1;
  do {
    const int64_t blockEnd = position + std::min(kBlockSize, length - position + 1);
    if (runs.stop() <= position) runs.findFrom(position);
    if (runs.start() >= blockEnd) {
      // All hole: zero bytes, no marker. The file must still reach past the block.
      if (blockEnd > runs.readableEnd()) fileBecameShorter();
    } else {
      const std::span<uint8_t> block(buffer.data(), static_cast<std::size_t>(blockEnd - position));
      if (file.readAt(position, block) != block.size()) fileBecameShorter();
      bool lengthChecked = false;
      for (;;) {
        const int64_t from = std::max(runs.start(), position);
        const int64_t to = std::min(runs.stop(), blockEnd);
        const auto offset = static_cast<std::size_t>(from - position);
        const ChangedBytes changed = wipeMarkers(block.subspan(offset, static_cast<std::size_t>(to - from)));
        if (!changed.empty()) {
          if (!lengthChecked) {
            // Written back only while the whole block is still inside the file.
            if (file.length() < blockEnd - 1) fileBecameShorter();
            lengthChecked = true;
          }
          file.writeAt(from + static_cast<int64_t>(changed.first),
                       block.subspan(offset + changed.first, changed.end - changed.first));
        }
        if (runs.stop() >= blockEnd) break;
        runs.findFrom(runs.stop());
        if (runs.start() >= blockEnd) break;
      }
    }
    position = blockEnd;
    blockDone(position - 1);
  } while (position <= length);
}

}  // namespace tailwipe
