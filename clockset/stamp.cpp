#include "stamp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "basic_text.h"

namespace clockset {

namespace {

// The number in the characters `first` (from 1) to `first + count - 1` of `text`.
int16_t field(std::string_view text, std::size_t first, std::size_t count) {
  if (first - 1 >= text.size()) return 0;
  return platform::toInt16(platform::readDecimalDigits(text.substr(first - 1, count)));
}

// Writes 0 to 99 as two digits.
void putTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

// Writes the field at `out` as "%02d" (or "%04d", `wide`) shows it and gives the number of
// characters written (at most 12).
std::size_t putField(char* out, int value, bool wide) {
  char buffer[16];
  const int written = std::snprintf(buffer, sizeof buffer, wide ? "%04d" : "%02d", value);
  const auto count = static_cast<std::size_t>(written > 0 ? written : 0);
  std::memcpy(out, buffer, count);
  return count;
}

void appendJoined(std::string& out, int a, int b, int c, char separator, bool fourDigitLast) {
  // The usual case, fields that fit, without the cost of a formatted print.
  if (a >= 0 && a < 100 && b >= 0 && b < 100 && c >= 0 && c < (fourDigitLast ? 10000 : 100)) {
    char buffer[10];
    putTwoDigits(buffer, a);
    buffer[2] = separator;
    putTwoDigits(buffer + 3, b);
    buffer[5] = separator;
    if (!fourDigitLast) {
      putTwoDigits(buffer + 6, c);
      out.append(buffer, 8);
      return;
    }
    putTwoDigits(buffer + 6, c / 100);
    putTwoDigits(buffer + 8, c % 100);
    out.append(buffer, 10);
    return;
  }
  char buffer[48];
  std::size_t size = putField(buffer, a, false);
  buffer[size++] = separator;
  size += putField(buffer + size, b, false);
  buffer[size++] = separator;
  size += putField(buffer + size, c, fourDigitLast);
  out.append(buffer, size);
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

std::string Stamp::dateColumn() const {
  std::string text;
  appendJoined(text, month, day, year, '-', true);
  return text;
}

std::string Stamp::timeColumn() const {
  std::string text;
  appendJoined(text, hour, minute, second, ':', false);
  return text;
}

void Stamp::appendColumns(std::string& line) const {
  line += ' ';
  appendJoined(line, month, day, year, '-', true);
  line += ' ';
  appendJoined(line, hour, minute, second, ':', false);
}

}  // namespace clockset
