#include "marker_filter.h"

#include <cstring>

#include "basic_text.h"

namespace tailwipe {

std::size_t wipeMarkers(std::span<uint8_t> block) {
  // Markers are rare in real files: let memchr skip the runs between them.
  std::size_t changed = 0;
  uint8_t* p = block.data();
  uint8_t* const end = p + block.size();
  while (p < end) {
    void* hit = std::memchr(p, kEndOfFileMarker, static_cast<std::size_t>(end - p));
    if (hit == nullptr) break;
    p = static_cast<uint8_t*>(hit);
    *p++ = kBlank;
    ++changed;
  }
  return changed;
}

int progressCells(int64_t done, int64_t total, int cells) {
  const double exact = static_cast<double>(cells) * static_cast<double>(done) / static_cast<double>(total);
  return static_cast<int>(platform::roundHalfEven(exact));
}

}  // namespace tailwipe
