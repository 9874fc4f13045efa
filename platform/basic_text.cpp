#include "basic_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

#include "cp437.h"
#include "run_error.h"

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::size_t skipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

double readHex(std::string_view digits) {
  uint64_t value = 0;
  std::size_t count = 0;
  for (char c : digits) {
    const int v = hexValue(c);
    if (v < 0) break;
    value = (value << 4) | static_cast<uint64_t>(v);
    if (++count > 15) break;  // far past 32 bits; the caller's range check reports it
  }
  if (count == 0) return 0;
  if (count <= 4) return static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>(value)));
  if (count <= 8) return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
  return static_cast<double>(value);
}

}  // namespace

double readNumber(std::string_view text) {
  std::size_t i = skipBlanks(text);
  if (i + 1 < text.size() && text[i] == '&' && (text[i + 1] == 'H' || text[i + 1] == 'h')) {
    return readHex(text.substr(i + 2));
  }
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool anyDigit = false;
  while (i < text.size() && isDigit(text[i])) {
    ++i;
    anyDigit = true;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0;
  std::string number(text.substr(start, i - start));
  // An exponent belongs to the number only when at least one digit follows it.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const std::size_t firstDigit = j;
    while (j < text.size() && isDigit(text[j])) exponent += text[j++];
    if (j > firstDigit) number += exponent;
  }
  // from_chars reads the same way whatever the locale says the decimal point is.
  if (number[0] == '+') number.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large gives infinity (so a later range check reports it), too small gives 0.
    const bool tiny = number.find("e-") != std::string::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (number[0] == '-') value = -value;
  }
  (void)end;
  return value;
}

double readDecimalDigits(std::string_view text) {
  std::size_t i = skipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  while (i < text.size() && isDigit(text[i])) value = value * 10 + (text[i++] - '0');
  return negative ? -value : value;
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double down = std::floor(value);
  const double diff = value - down;
  if (diff < 0.5) return down;
  if (diff > 0.5) return down + 1;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

int16_t toInt16(double value) {
  const double r = roundHalfEven(value);
  if (!(r >= std::numeric_limits<int16_t>::min() && r <= std::numeric_limits<int16_t>::max())) {
    throw RunError(kOverflow);
  }
  return static_cast<int16_t>(r);
}

std::string FormatThousands(int64_t n, int width) {
  // The magnitude as unsigned, so the most negative value has one too.
  uint64_t magnitude = n < 0 ? ~static_cast<uint64_t>(n) + 1 : static_cast<uint64_t>(n);
  std::string reversed;
  int inGroup = 0;
  do {
    if (inGroup == 3) {
      reversed += ',';
      inGroup = 0;
    }
    reversed += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++inGroup;
  } while (magnitude != 0);
  if (n < 0) reversed += '-';
  std::string text(reversed.rbegin(), reversed.rend());
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperCp437(c);
  return out;
}

std::string trimLeft(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trimRight(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string trim(std::string_view text) { return trimRight(trimLeft(text)); }

std::string commandLineTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    const std::string_view arg(argv[i]);
    const auto converted = utf8ToCp437(arg);
    tail += converted ? *converted : std::string(arg);
  }
  return tail;
}

std::string hostCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace platform
