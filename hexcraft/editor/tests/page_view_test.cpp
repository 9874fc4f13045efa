// The page display's texts and button states, and the reading of a Jump answer, without the
// screen.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "page_view.h"

namespace hexcraft {
namespace {

struct ButtonCase {
  int64_t fileSize;
  int64_t pageStart;
  bool up, down, jump;
  int jumpPointer;
};

TEST(PageButtons, FollowThePagePositionInTheFile) {
  const ButtonCase cases[] = {
      {300, 1, false, true, true, 12},     // first page of a longer file
      {300, 61, true, false, false, 10},   // its last 240 bytes, starting before 240
      {300, 100, true, false, false, 10},  // a partial last page
      {240, 1, false, false, false, 10},   // a file of one page
      {200, 1, false, false, false, 10},
      {0, 1, false, false, false, 10},                        // an empty file
      {1000, 760, true, true, true, 7},                       // the last byte is not on the page yet
      {1000, 761, true, false, true, 10},                     // the last page, starting after 240
      {5'000'000'000, 4'999'999'761, true, false, true, 10},  // past 4 GiB
      {5'000'000'000, 3'000'000'000, true, true, true, 7},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.fileSize) + " at " + std::to_string(c.pageStart));
    const PageButtons b = pageButtons(c.pageStart, c.fileSize);
    EXPECT_EQ(b.up, c.up);
    EXPECT_EQ(b.down, c.down);
    EXPECT_EQ(b.jump, c.jump);
    EXPECT_EQ(b.jumpPointer, c.jumpPointer);
  }
}

TEST(JumpTarget, ReadsTheAnswerAndRejectsPositionsOutsideTheFile) {
  const struct {
    const char* answer;
    int64_t fileSize;
    int64_t target;
  } cases[] = {
      {"&H100", 1000, 256}, {"12abc", 1000, 12}, {"  37", 1000, 37},
      {"2.5", 1000, 2},     {"3.5", 1000, 4},    {"1000", 1000, 1000},
      {"1001", 1000, 0},    {"0", 1000, 0},      {"-5", 1000, 0},
      {"", 1000, 0},        {"abc", 1000, 0},    {"1e300", 1000, 0},
      {"0.4", 1000, 0},     {"1", 0, 0},         {"4000000000", 5'000'000'000, 4'000'000'000},  // past the 32-bit range
  };
  for (const auto& c : cases) EXPECT_EQ(jumpTarget(c.answer, c.fileSize), c.target) << '"' << c.answer << '"';
}

TEST(HexRowText, ShowsDigitsOnlyForBytesInTheFile) {
  std::array<uint8_t, 240> page{};
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i + 0xF0);
  EXPECT_EQ(hexRowText(page, 1, 1000, 0), " F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF ");
  // A page at 100 of a 117-byte file: 18 bytes, so row 1 ends after its second byte.
  EXPECT_EQ(hexRowText(page, 100, 117, 1), " 00 01" + std::string(43, ' '));
  EXPECT_EQ(hexRowText(page, 100, 117, 2), std::string(49, ' '));
  EXPECT_EQ(hexRowText(page, 1, 0, 0), std::string(49, ' '));
}

TEST(CharacterBoxText, MapsLineBreaksAndAmpersandToDotsAndBlanksPastTheEnd) {
  std::array<uint8_t, 240> page{};
  const std::vector<uint8_t> first = {0, 10, 13, 38, 'A', 127, 255, 1};
  std::copy(first.begin(), first.end(), page.begin());
  const std::string box = characterBoxText(page, 1, 8, buildDisplayTable());
  ASSERT_EQ(box.size(), 270u);
  EXPECT_EQ(box.substr(0, 18), std::string("\0...A\x7F\xFF\x01", 8) + std::string(8, ' ') + "\r\n");
  EXPECT_EQ(box.substr(18, 18), std::string(16, ' ') + "\r\n");
}

}  // namespace
}  // namespace hexcraft
