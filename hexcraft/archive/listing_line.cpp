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

// A field of at least `digits` digits with leading zeros ("-1" for a negative value, which no
// real stamp holds).
std::string zeroPadded(long value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*ld", digits, value);
  return text;
}

std::string twoDigits(int value) { return zeroPadded(value, 2); }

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
  if (line.size() < static_cast<std::size_t>(kNameColumns)) line.resize(static_cast<std::size_t>(kNameColumns), ' ');
  // The year keeps its last two digits, 2000 showing as "00".
  const int year = ((member.year % 100) + 100) % 100;
  line += twoDigits(member.month) + "-" + twoDigits(member.day) + "-" + twoDigits(year);
  line += ' ';
  line += timeText(member.hour, member.minute, member.second);
  line += ' ';
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(member.crc));
  line += crc;
  line += ' ';
  line += platform::FormatThousands(member.compressed, kSizeWidth);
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

}  // namespace hexcraft
