#include "member_text.h"

#include <ctime>

#include "cp437.h"

namespace kestrun::archive {

void setDosStamp(Member& member, uint16_t date, uint16_t time) {
  member.year = static_cast<int16_t>(1980 + (date >> 9));
  member.month = static_cast<int16_t>((date >> 5) & 15);
  member.day = static_cast<int16_t>(date & 31);
  member.hour = static_cast<int16_t>(time >> 11);
  member.minute = static_cast<int16_t>((time >> 5) & 63);
  member.second = static_cast<int16_t>((time & 31) * 2);
}

void setUnixStamp(Member& member, int64_t seconds) {
  const auto value = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&value, &local) == nullptr || local.tm_year + 1900 > 32767 || local.tm_year + 1900 < -32768) {
    member.year = member.month = member.day = member.hour = member.minute = member.second = 0;
    return;
  }
  member.year = static_cast<int16_t>(local.tm_year + 1900);
  member.month = static_cast<int16_t>(local.tm_mon + 1);
  member.day = static_cast<int16_t>(local.tm_mday);
  member.hour = static_cast<int16_t>(local.tm_hour);
  member.minute = static_cast<int16_t>(local.tm_min);
  member.second = static_cast<int16_t>(local.tm_sec);
}

void setFiletimeStamp(Member& member, uint64_t filetime) {
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  setUnixStamp(member, static_cast<int64_t>(filetime / 10000000) - kSecondsFrom1601To1970);
}

std::string utf8ToCp437Lossy(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto code = platform::decodeUtf8(utf8, i);
    if (!code) {
      // Each byte that starts no well-formed character (an overlong form included) becomes '?'.
      out += '?';
      ++i;
    } else if (const auto c = platform::unicodeToCp437(*code)) {
      out += static_cast<char>(*c);
    } else {
      out += '?';
    }
  }
  return out;
}

std::string utf16ToCp437Lossy(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0x20 && code < 0x7F) {
      out += static_cast<char>(code);
      continue;
    }
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      out += '?';
      continue;
    }
    const auto c = platform::unicodeToCp437(code);
    out += c ? static_cast<char>(*c) : '?';
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    platform::appendUtf8(out, code);
  }
  return out;
}

std::string unknownNameToCp437(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size() && platform::decodeUtf8(name, i)) {
  }
  return i == name.size() ? utf8ToCp437Lossy(name) : std::string(name);
}

}  // namespace kestrun::archive
