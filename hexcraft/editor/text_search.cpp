#include "text_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "run_error.h"

namespace hexcraft {

namespace {

// Places looked at per read: 64 steps (small enough to stay in the processor cache).
constexpr int64_t kBlockPlaces = kSearchStep * 64;
// Progress is told once a mebibyte.
constexpr int64_t kBlocksPerReport = 16;

uint8_t foldCase(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - ('a' - 'A')) : b; }

// foldCase over a whole buffer, eight bytes at a time: a byte's top bit marks a-z in `lower`,
// and turning it into the 0x20 bit makes the letter upper case.
void foldAll(uint8_t* bytes, std::size_t count) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kTops = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x = 0;
    std::memcpy(&x, bytes + i, 8);
    const uint64_t low7 = x & ~kTops;
    const uint64_t atLeastA = low7 + kOnes * (0x80 - 'a');
    const uint64_t pastZ = low7 + kOnes * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~pastZ & ~x & kTops;
    x ^= lower >> 2;
    std::memcpy(bytes + i, &x, 8);
  }
  for (; i < count; ++i) bytes[i] = foldCase(bytes[i]);
}

class Scanner {
 public:
  Scanner(platform::BinaryFile& file, std::string_view text, const std::function<void(int64_t)>& progress)
      : file_(file), progress_(progress), needle_(text) {
    for (auto& c : needle_) c = static_cast<char>(foldCase(static_cast<uint8_t>(c)));
    buffer_.resize(static_cast<std::size_t>(kBlockPlaces) + needle_.size());
  }

  // The first place in [first, last] where the text starts; the bytes of a match at `last`
  // run up to last + length(text) - 1.
  std::optional<int64_t> scan(int64_t first, int64_t last) {
    const auto length = static_cast<int64_t>(needle_.size());
    int64_t blocks = 0;
    for (int64_t block = first; block <= last; block += kBlockPlaces) {
      if (progress_ && blocks++ % kBlocksPerReport == 0) progress_(block);
      const int64_t blockLast = std::min(last, block + kBlockPlaces - 1);
      const auto want = static_cast<std::size_t>(blockLast - block + length);
      std::size_t got = 0;
      try {
        got = file_.readAt(block, std::span(buffer_.data(), want));
      } catch (const platform::RunError&) {
        continue;  // an unreadable block holds no match
      }
      foldAll(buffer_.data(), got);
      const void* hit = ::memmem(buffer_.data(), got, needle_.data(), needle_.size());
      if (hit != nullptr) return block + (static_cast<const uint8_t*>(hit) - buffer_.data());
    }
    return std::nullopt;
  }

 private:
  platform::BinaryFile& file_;
  const std::function<void(int64_t)>& progress_;
  std::string needle_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

std::optional<int64_t> findText(platform::BinaryFile& file, int64_t fileSize, int64_t pageStart, std::string_view text,
                                const std::function<void(int64_t)>& progress) {
  if (text.empty()) return std::nullopt;
  const auto length = static_cast<int64_t>(text.size());
  const int64_t lastPlace = fileSize - length + 1;
  Scanner scanner(file, text, progress);
  if (auto found = scanner.scan(pageStart + length, lastPlace)) return found;
  // The wrap-around looks at the steps from the start up to the one that holds the page start.
  const int64_t lastStep = 1 + kSearchStep * ((std::max<int64_t>(pageStart, 1) - 1) / kSearchStep);
  return scanner.scan(1, std::min(lastStep + kSearchStep, lastPlace));
}

}  // namespace hexcraft
