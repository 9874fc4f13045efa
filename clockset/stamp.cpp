#include "stamp.h"

#include <cstdio>
#include <string>

#include "basic_text.h"

namespace clockset {

namespace {

// The number in the characters `first` (from 1) to `first + count - 1` of `text`.
int16_t field(std::string_view text, std::size_t first, std::size_t count) {
  if (first - 1 >= text.size()) return 0;
  return platform::toInt16(platform::readDecimalDigits(text.substr(first - 1, count)));
}

// The field as "%02d" (or "%04d", `wide`) shows it; the usual case, a field that fits, without
// the cost of a formatted print.
void appendField(std::string& out, int value, bool wide) {
  const int digits = wide ? 4 : 2;
  if (value >= 0 && value < (wide ? 10000 : 100)) {
    char buffer[4];
    for (int i = digits - 1; i >= 0; --i, value /= 10) buffer[i] = static_cast<char>('0' + value % 10);
    out.append(buffer, static_cast<std::size_t>(digits));
    return;
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, wide ? "%04d" : "%02d", value);
  out += buffer;
}

std::string joined(int a, int b, int c, char separator, bool fourDigitLast) {
  std::string out;
  out.reserve(10);
  appendField(out, a, false);
  out += separator;
  appendField(out, b, false);
  out += separator;
  appendField(out, c, fourDigitLast);
  return out;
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
