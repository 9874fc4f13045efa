/*
 * Checks wipeMarkers on bytes and reported range, and progressCells on its rounding, with small
 * blocks in memory and no file or screen.
 */
#include "marker_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WipeMarkers, ReplacesEveryMarkerAndNothingElse) {
  // Markers at both ends, in a run, and next to bytes one off the marker's value.
  std::string bytes =
      "\x1a"
      "ab\x19\x1a\x1a\x1b"
      "cd\x1a";
  // Appended as a counted string, because a plain literal would end at its zero byte. The block is
  // now 12 bytes with markers at 0 and 11, hence the range {0, 12}.
  bytes += std::string(1, '\0') + "\x1a";
  std::vector<uint8_t> block(bytes.begin(), bytes.end());
  EXPECT_EQ(tailwipe::wipeMarkers(block), (tailwipe::ChangedBytes{0, 12}));
  std::string expected =
      " ab\x19  \x1b"
      "cd ";
  expected += std::string(1, '\0') + " ";
  EXPECT_EQ(std::string(block.begin(), block.end()), expected);
}

TEST(WipeMarkers, ReportsTheRangeFromTheFirstChangeToTheLast) {
  std::vector<uint8_t> inner = {'a', 'b', 26, 'c', 26, 'd'};
  // The range runs from offset 2 to one past offset 4, so it takes in the unchanged c between the
  // markers.
  EXPECT_EQ(tailwipe::wipeMarkers(inner), (tailwipe::ChangedBytes{2, 5}));
  std::vector<uint8_t> none = {'a', 25, 27, 0};
  EXPECT_TRUE(tailwipe::wipeMarkers(none).empty());
  EXPECT_EQ(none, (std::vector<uint8_t>{'a', 25, 27, 0}));
  std::vector<uint8_t> empty;
  EXPECT_TRUE(tailwipe::wipeMarkers(empty).empty());
}

TEST(ProgressCells, RoundsToNearestWithHalvesToEven) {
  struct Case {
    int64_t done, total;
    int expected;
  };
  // The halves 12.5 and 37.5 go to 12 and 38, which tells half-to-even from always rounding up or
  // down.
  const Case cases[] = {
      {16384, 40000, 20},  // 20.48
      {32768, 40000, 41},  // 40.96
      {40000, 40000, 50},
      {16384, 16385, 50},  // 49.997
      {1, 4, 12},          // 12.5 -> 12
      {3, 4, 38},          // 37.5 -> 38
      {1, 100, 0},         // 0.5 -> 0
      // Past 4 GiB the count must not wrap.
      {int64_t{3} << 32, int64_t{6} << 32, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tailwipe::progressCells(c.done, c.total, 50), c.expected) << c.done << "/" << c.total;
  }
}

}  // namespace
