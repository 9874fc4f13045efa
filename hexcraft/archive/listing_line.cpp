#include "listing_line.h"

#include <algorithm>
#include <cstdio>

#include "basic_text.h"

namespace hexcraft {

namespace {

constexpr int kNameColumns = 20;
constexpr int kLongestWholeName = 22;
constexpr int kNameTail = 19;
constexpr int kSizeWidth = 11;
constexpr std::size_t kCrcDigits = 8;

// A field of at least `digits` digits with leading zeros ("-1" for a negative value, which no
// real stamp holds).
std::string zeroPadded(long value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*ld", digits, value);
  return text;
}

std::string twoDigits(int value) {
  if (value < 0 || value > 99) return zeroPadded(value, 2);
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Appends a value of at least two digits with a leading zero (the stamp fields).
void appendTwoDigits(std::string& line, int value) {
  if (value < 0 || value > 99) {
    line += zeroPadded(value, 2);
    return;
  }
  line += static_cast<char>('0' + value / 10);
  line += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string shownMemberName(std::string_view nameText, int length) {
  const auto n = static_cast<std::size_t>(std::clamp<long>(length, 0, static_cast<long>(nameText.size())));
  const std::string_view name = nameText.substr(0, n);
  if (n > static_cast<std::size_t>(kLongestWholeName)) {
    return "..." + std::string(name.substr(n - static_cast<std::size_t>(kNameTail)));
  }
  return std::string(name);
}

std::string memberLine(const MemberFields& member) {
  std::string line = shownMemberName(member.nameText, member.nameLength);
  line.reserve(80);
  if (line.size() < static_cast<std::size_t>(kNameColumns)) line.resize(static_cast<std::size_t>(kNameColumns), ' ');
  // The year keeps its last two digits, 2000 showing as "00".
  const int year = ((member.year % 100) + 100) % 100;
  appendTwoDigits(line, member.month);
  line += '-';
  appendTwoDigits(line, member.day);
  line += '-';
  appendTwoDigits(line, year);
  line += ' ';
  appendTwoDigits(line, member.hour);
  line += ':';
  appendTwoDigits(line, member.minute);
  line += ':';
  appendTwoDigits(line, member.second);
  line += ' ';
  if (member.crcKnown) {
    for (int shift = 28; shift >= 0; shift -= 4) line += "0123456789ABCDEF"[(member.crc >> shift) & 0xFu];
  } else {
    line.append(kCrcDigits, ' ');
  }
  line += ' ';
  if (member.compressedKnown) line += platform::FormatThousands(member.compressed, kSizeWidth);
  else line.append(static_cast<std::size_t>(kSizeWidth), ' ');
  line += ' ';
  line += platform::FormatThousands(member.uncompressed, kSizeWidth);
  return line;
}

std::string archiveDateText(int month, int day, int year) {
  return twoDigits(month) + "-" + twoDigits(day) + "-" + zeroPadded(year, 4);
}

std::string timeText(int hour, int minute, int second) {
  return twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
}

std::string joinPath(const std::string& directory, const std::string& fileName) {
  if (!directory.empty() && directory.back() == '\\') return directory + fileName;
  return directory + "\\" + fileName;
}

std::string readingLine(int64_t members) {
  return "Reading The Archive: " + platform::FormatThousands(members, 0) + (members == 1 ? " Member" : " Members") +
         " So Far (Esc Stops)";
}

}  // namespace hexcraft
