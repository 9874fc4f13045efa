// The texts and states that the hex editor's page display is made of, computed without the
// screen: the display table, the rows of the hex view, the character box and the page buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hexcraft {

// The table that maps each byte to the character the character box shows: the byte itself,
// except line feed, carriage return and "&", which show as ".".
std::string buildDisplayTable();

// The two upper-case hexadecimal digits of a byte.
std::string hexByte(uint8_t value);

// Row `row` (0..14) of the hex view: a blank, then for each of the 16 bytes its two digits and a
// blank, or three blanks for a byte past the end of the file (49 cells).
std::string hexRowText(std::span<const uint8_t> page, int64_t pageStart, int64_t fileSize, int row);

// The character box: 15 lines of 16 characters, each followed by CR LF (270 characters). The
// cells past the end of the file hold no file data and show as blanks.
std::string characterBoxText(std::span<const uint8_t> page, int64_t pageStart, int64_t fileSize,
                             const std::string& displayTable);

// The size and position labels (lblSize, lblByte) are this many cells wide.
inline constexpr std::size_t kNumberLabelWidth = 14;

// A size or position as those labels show it: with "," between groups of three digits
// ("5,368,709,120"), or as plain digits when that would not fit in the label, so that every
// number up to 14 digits is shown whole.
std::string labelNumber(int64_t n);

// Which page buttons are enabled for a page, and the pointer of the Jump button.
struct PageButtons {
  bool up = true;
  bool down = true;
  bool jump = true;
  int jumpPointer = 7;
};
PageButtons pageButtons(int64_t pageStart, int64_t fileSize);

// The page start that a Jump answer asks for: the typed number rounded to the nearest whole
// number, or 0 when it names no position of the file (0 or less, past `fileSize`, no number).
int64_t jumpTarget(std::string_view answer, int64_t fileSize);

}  // namespace hexcraft
