// A file's date and time stamp as Clockset reads, changes and shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace clockset {

struct Stamp {
  int16_t month = 0, day = 0, year = 0;
  int16_t hour = 0, minute = 0, second = 0;

  // Replaces month, day and year by the numbers a MM-DD-YYYY text gives: characters 1-2, 4-5
  // and 7-10 (counted from 1), each read as an optional sign and digits; characters 3 and 6 are
  // not looked at, and a field with no digits or past the end of the text is 0. No range test.
  void applyDateText(std::string_view text);
  // Replaces hour, minute and second the same way from a HH:MM:SS text (characters 1-2, 4-5,
  // 7-8).
  void applyTimeText(std::string_view text);

  // "MM-DD-YYYY" and "HH:MM:SS", every field zero-padded.
  std::string dateColumn() const;
  std::string timeColumn() const;
  // Appends a blank, the date column, a blank and the time column.
  void appendColumns(std::string& line) const;
};

}  // namespace clockset
