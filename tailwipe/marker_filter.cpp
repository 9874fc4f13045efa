/*
 * Blanks markers in a memory block and works out the filled length of a progress bar, keeping no
 * state between calls.
 */
#include "marker_filter.h"

#include <cstring>

#include "basic_text.h"

namespace tailwipe {

ChangedBytes wipeMarkers(std::span<uint8_t> block) {
  // Markers are rare in real files: let memchr skip the runs between them.
  uint8_t* const begin = block.data();
  uint8_t* const end = begin + block.size();
  uint8_t* first = nullptr;
  uint8_t* last = nullptr;
  for (uint8_t* p = begin; p < end;) {
    void* hit = std::memchr(p, kEndOfFileMarker, static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    p = static_cast<uint8_t*>(hit);
    if (first == nullptr) first = p;
    last = p;
    *p++ = kBlank;
  }
  if (first == nullptr) return {};
  // One past the last marker: markers at offsets 2 and 4 give {2, 5}.
  return {static_cast<std::size_t>(first - begin), static_cast<std::size_t>(last - begin) + 1};
}

int progressCells(int64_t done, int64_t total, int cells) {
  // Converted before multiplying, so large byte counts cannot overflow an integer.
  const double exact = static_cast<double>(cells) * static_cast<double>(done) / static_cast<double>(total);
  return static_cast<int>(platform::roundHalfEven(exact));
}

}  // namespace tailwipe
