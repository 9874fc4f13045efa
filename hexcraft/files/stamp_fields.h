// The text forms of a file stamp in the date and time editor: the display forms shown in its
// labels and offered as defaults, and the reading of a typed answer field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hexcraft {

// Month, day, year, hour, minute, second, as the run-time services hand them over.
struct FileStamp {
  int16_t month = 0, day = 0, year = 0;
  int16_t hour = 0, minute = 0, second = 0;
};

// "MM-DD-YYYY" and "HH:MM:SS", each field with leading zeros to two digits (the year to four).
std::string dateText(const FileStamp& s);
std::string timeText(const FileStamp& s);

// The value of one typed field: leading blanks skipped, an optional sign, digits with an
// optional decimal fraction, ending at the first other character (no number gives 0), rounded
// to the nearest whole number (an exact half to the even neighbour). Throws RunError 6 when the
// value does not fit a signed 16-bit integer.
int16_t fieldValue(std::string_view text);

// The fields of a typed answer taken by position, whatever the separators: characters 1-2,
// 4-5 and 7 to the end. A date answer gives month, day, year; a time answer hour, minute,
// second. Throws RunError 6 when a field does not fit 16 bits.
struct Fields {
  int16_t first = 0, second = 0, third = 0;
};
Fields positionalFields(std::string_view answer);

}  // namespace hexcraft
