// The byte work of the end-of-file marker filter, free of any screen or file.
#pragma once

#include <cstdint>
#include <span>

namespace tailwipe {

// The end-of-file marker of text files and the blank that replaces it.
inline constexpr uint8_t kEndOfFileMarker = 26;
inline constexpr uint8_t kBlank = 32;

// Turns every end-of-file marker in `block` into a blank; every other byte stays. Returns the
// number of bytes changed.
std::size_t wipeMarkers(std::span<uint8_t> block);

// The filled cells of a progress bar of `cells` cells after `done` of `total` bytes:
// cells x done / total, rounded to the nearest whole number with an exact half to the even
// neighbour. `total` must be greater than 0.
int progressCells(int64_t done, int64_t total, int cells);

}  // namespace tailwipe
