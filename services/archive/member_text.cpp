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
    const auto lead = static_cast<uint8_t>(utf8[i]);
    std::size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07u;
    } else {
      out += '?';
      ++i;
      continue;
    }
    bool valid = i + extra < utf8.size();
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      else code = (code << 6) | (next & 0x3Fu);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    i += extra + 1;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (const auto c = platform::unicodeToCp437(code)) {
      out += static_cast<char>(*c);
    } else {
      out += '?';
    }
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
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace kestrun::archive

namespace kestrun::archive {

namespace {
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 9;
    if (extra == 9 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}
}  // namespace

std::string unknownNameToCp437(std::string_view name) {
  return isValidUtf8(name) ? utf8ToCp437Lossy(name) : std::string(name);
}

}  // namespace kestrun::archive
