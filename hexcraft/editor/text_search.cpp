#include "text_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "run_error.h"

namespace hexcraft {

namespace {

// Places looked at per read: 1024 steps, a mebibyte.
constexpr int64_t kBlockPlaces = kSearchStep * 1024;

uint8_t foldCase(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - ('a' - 'A')) : b; }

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
    for (int64_t block = first; block <= last; block += kBlockPlaces) {
      if (progress_) progress_(block);
      const int64_t blockLast = std::min(last, block + kBlockPlaces - 1);
      const auto want = static_cast<std::size_t>(blockLast - block + length);
      std::size_t got = 0;
      try {
        got = file_.readAt(block, std::span(buffer_.data(), want));
      } catch (const platform::RunError&) {
        continue;  // an unreadable block holds no match
      }
      std::transform(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(got), buffer_.begin(), foldCase);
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
