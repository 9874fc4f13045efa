// The byte work of the end-of-file marker filter, free of any screen or file.
#pragma once

#include <cstdint>
#include <span>

namespace tailwipe {

// The end-of-file marker of text files and the blank that replaces it.
inline constexpr uint8_t kEndOfFileMarker = 26;
inline constexpr uint8_t kBlank = 32;

// The bytes of a block that changed: from `first` to before `end`, offsets in the block.
struct ChangedBytes {
  std::size_t first = 0;
  std::size_t end = 0;
  bool empty() const { return first == end; }
  bool operator==(const ChangedBytes&) const = default;
};

// Turns every end-of-file marker in `block` into a blank; every other byte stays. Returns the
// range from the first changed byte to the last, empty when the block holds no marker.
ChangedBytes wipeMarkers(std::span<uint8_t> block);

// The filled cells of a progress bar of `cells` cells after `done` of `total` bytes:
// cells x done / total, rounded to the nearest whole number with an exact half to the even
// neighbour. `total` must be greater than 0.
int progressCells(int64_t done, int64_t total, int cells);

}  // namespace tailwipe
