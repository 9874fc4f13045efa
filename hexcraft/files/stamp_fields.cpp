/*
 * Turns file stamps into fixed-width text and reads typed answers back into 16-bit numbers. The
 * two directions share one column layout: padded() keeps the fields before the year or second two
 * wide, so an unedited default splits again at offsets 0, 3 and 6.
 */
#include "stamp_fields.h"

#include <charconv>
#include <string>

#include "basic_text.h"
#include "run_error.h"

namespace hexcraft {

namespace {

std::string padded(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string_view part(std::string_view text, std::size_t from, std::size_t count) {
  // An answer may stop early. "12" has nothing at offsets 3 and 6, where substr could throw, so
  // those fields come back empty and read as 0.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string dateText(const FileStamp& s) {
  return padded(s.month, 2) + "-" + padded(s.day, 2) + "-" + padded(s.year, 4);
}

std::string timeText(const FileStamp& s) {
  return padded(s.hour, 2) + ":" + padded(s.minute, 2) + ":" + padded(s.second, 2);
}

int16_t fieldValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digitsFrom = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  bool any = i > digitsFrom;
  // "5." and ".5" both count as numbers; a lone "." has no digit and gives 0.
  if (i < text.size() && text[i] == '.') {
    const std::size_t fractionFrom = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    any = any || i > fractionFrom;
  }
  if (!any) return 0;
  // from_chars takes no "+" and reads independently of the locale.
  std::string number(text.substr(start, i - start));
  if (number[0] == '+') number.erase(0, 1);
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  // At least one digit is present here, so what can fail is a value outside the range of double.
  if (error != std::errc{}) throw platform::RunError(platform::kOverflow);
  return platform::toInt16(value);
}

Fields positionalFields(std::string_view answer) {
  Fields f;
  f.first = fieldValue(part(answer, 0, 2));
  f.second = fieldValue(part(answer, 3, 2));
  f.third = fieldValue(part(answer, 6, std::string_view::npos));
  return f;
}

}  // namespace hexcraft
