#include "stamp.h"

#include <cstdio>

#include "basic_text.h"

namespace clockset {

namespace {

// The number in the characters `first` (from 1) to `first + count - 1` of `text`.
int16_t field(std::string_view text, std::size_t first, std::size_t count) {
  if (first - 1 >= text.size()) return 0;
  return platform::toInt16(platform::readDecimalDigits(text.substr(first - 1, count)));
}

std::string joined(int a, int b, int c, char separator, bool fourDigitLast) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, fourDigitLast ? "%02d%c%02d%c%04d" : "%02d%c%02d%c%02d", a, separator, b,
                separator, c);
  return buffer;
}

}  // namespace

void Stamp::applyDateText(std::string_view text) {
  month = field(text, 1, 2);
  day = field(text, 4, 2);
  year = field(text, 7, 4);
}

void Stamp::applyTimeText(std::string_view text) {
  hour = field(text, 1, 2);
  minute = field(text, 4, 2);
  second = field(text, 7, 2);
}

std::string Stamp::dateColumn() const { return joined(month, day, year, '-', true); }

std::string Stamp::timeColumn() const { return joined(hour, minute, second, ':', false); }

}  // namespace clockset
