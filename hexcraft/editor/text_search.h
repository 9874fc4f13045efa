// The hex editor's text search over the stored file, without the screen.
//
// The letters a-z match A-Z; every other byte (those above 127 included) matches only itself.
// An answer written as "&H" and pairs of hexadecimal digits searches for those bytes exactly.
// The search goes forward from `pageStart` + length(pattern) to the end of the file, then wraps
// around to the start of the file and looks at the places up to the 1024-byte step that holds
// `pageStart` (plus the 1024 places after it); so the match at the page start itself, and any
// that starts less than length(pattern) bytes after it, is found again only by the wrap-around.
// A match lies wholly inside the first `fileSize` bytes of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binary_file.h"

namespace hexcraft {

// The step between the places the search reports its progress from.
inline constexpr int64_t kSearchStep = 1024;

// What a search looks for: its bytes, and whether a letter a-z among them also matches its
// capital A-Z and the other way round.
struct SearchPattern {
  std::string bytes;
  bool foldCase = true;
  bool operator==(const SearchPattern&) const = default;
};

// The pattern that an answer to the search prompt asks for. "&H" (or "&h") followed only by
// pairs of hexadecimal digits, with blanks allowed between the pairs ("&H4D 5A 90 00"), is
// exactly those bytes, without case folding; every other answer is a text.
SearchPattern searchPatternOf(std::string_view answer);

// The 1-based file position of the next match of `pattern`, or nothing. `progress` is told, now
// and then, the position the search has reached (a position of its 1024-byte steps). A block that
// cannot be read holds no match; the search goes on after it. A pattern without a zero byte can
// match nowhere in a hole of the file, so the holes are passed over without reading them.
std::optional<int64_t> findPattern(platform::BinaryFile& file, int64_t fileSize, int64_t pageStart,
                                   const SearchPattern& pattern, const std::function<void(int64_t)>& progress);

// The widths in bytes of the vectors the scan of a block can use on this processor, narrowest
// first (none in a build without vector code); a search uses the widest.
std::vector<int> scanWidths();

// The offset of the first match of `pattern` that lies wholly inside bytes[0, count), scanned with
// vectors of `width` bytes (one of scanWidths(), 0 for none): the scan a search makes of each
// block, for each width. The bytes may be changed (their case folded).
std::optional<std::size_t> scanBytes(const SearchPattern& pattern, uint8_t* bytes, std::size_t count, int width);

// findPattern for a text (letters a-z match A-Z).
std::optional<int64_t> findText(platform::BinaryFile& file, int64_t fileSize, int64_t pageStart, std::string_view text,
                                const std::function<void(int64_t)>& progress);

}  // namespace hexcraft
