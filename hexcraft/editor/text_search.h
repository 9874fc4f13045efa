// The hex editor's text search over the stored file, without the screen.
//
// The letters a-z match A-Z; every other byte (those above 127 included) matches only itself.
// The search goes forward from `pageStart` + length(text) to the end of the file, then wraps
// around to the start of the file and looks at the places up to the 1024-byte step that holds
// `pageStart` (plus the 1024 places after it); so the match at the page start itself, and any
// that starts less than length(text) bytes after it, is found again only by the wrap-around.
// A match lies wholly inside the first `fileSize` bytes of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "binary_file.h"

namespace hexcraft {

// The step between the places the search reports its progress from.
inline constexpr int64_t kSearchStep = 1024;

// The 1-based file position of the next match of `text`, or nothing. `progress` is told, now and
// then, the position the search has reached (a position of its 1024-byte steps). A block that
// cannot be read holds no match; the search goes on after it.
std::optional<int64_t> findText(platform::BinaryFile& file, int64_t fileSize, int64_t pageStart, std::string_view text,
                                const std::function<void(int64_t)>& progress);

}  // namespace hexcraft
