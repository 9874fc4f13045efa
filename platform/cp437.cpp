#include "cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace platform {

namespace {

// What each byte shows; 0 shows as a blank, 0x20-0x7E are ASCII. The tables keep eight codes a
// line, as code page charts show them.
// clang-format off
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
// clang-format on

// ASCII stand-ins for 0x80-0xFF: letters lose their accents, shades and blocks become '.', ':',
// '#', lines become '|', '-' and '+'.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    ".:#|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFTOd8fen"   // 0xE0
    "=+><()/~o..vn2# ";  // 0xF0
static_assert(kHighAscii.size() == 128);

// ASCII stand-ins for the graphic characters 1-31 and 127.
constexpr std::string_view kLowAscii = " @@****.#o0mf//*><|!PS_|^v><L-^v";
static_assert(kLowAscii.size() == 32);

// Sorted pairs (Unicode, byte) for the reverse lookup of the graphic characters.
std::vector<std::pair<char32_t, uint8_t>> makeReverse() {
  std::vector<std::pair<char32_t, uint8_t>> pairs;
  for (unsigned c = 1; c < 32; ++c) pairs.emplace_back(kLow[c], static_cast<uint8_t>(c));
  pairs.emplace_back(0x2302, 0x7F);
  for (unsigned c = 0; c < 128; ++c) pairs.emplace_back(kHigh[c], static_cast<uint8_t>(0x80 + c));
  pairs.emplace_back(0x03B2, 0xE1);  // Greek beta, which 0xE1 also stands for
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

char32_t cp437ToUnicode(uint8_t c) {
  if (c < 0x20) return kLow[c];
  if (c == 0x7F) return 0x2302;
  if (c < 0x80) return c;
  return kHigh[c - 0x80u];
}

std::optional<uint8_t> unicodeToCp437(char32_t u) {
  // Plain ASCII, the control characters included, keeps its code.
  if (u < 0x80) return static_cast<uint8_t>(u);
  static const auto reverse = makeReverse();  // immutable lookup table
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, uint8_t>(u, 0));
  if (it != reverse.end() && it->first == u) return it->second;
  return std::nullopt;
}

void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

char upperCp437(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  switch (c) {
    case 0x87: return '\x80';  // c-cedilla
    case 0x81: return '\x9A';  // u-umlaut
    case 0x82: return '\x90';  // e-acute
    case 0x84: return '\x8E';  // a-umlaut
    case 0x86: return '\x8F';  // a-ring
    case 0x91: return '\x92';  // ae
    case 0x94: return '\x99';  // o-umlaut
    case 0xA4: return '\xA5';  // n-tilde
    default: return ch;
  }
}

std::string cp437ToUtf8(std::string_view text) {
  // Printable ASCII is the same in both.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) appendUtf8(out, cp437ToUnicode(static_cast<uint8_t>(ch)));
  return out;
}

std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  std::size_t extra = 0;
  char32_t u = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    u = b0 & 0x1Fu;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    u = b0 & 0x0Fu;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    u = b0 & 0x07u;
  } else {
    return std::nullopt;
  }
  if (i + extra >= text.size()) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = (u << 6) | (b & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (u < kMin[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return u;
}

std::optional<std::string> utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto u = decodeUtf8(text, i);
    if (!u) return std::nullopt;
    const auto c = unicodeToCp437(*u);
    if (!c) return std::nullopt;
    out += static_cast<char>(*c);
  }
  return out;
}

std::string cp437ToAscii(std::string_view text, bool lineControls) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (lineControls && (c == '\t' || c == '\n' || c == '\r')) {
      out += ch;
    } else if (c < 0x20) {
      out += kLowAscii[c];
    } else if (c == 0x7F) {
      out += '^';
    } else if (c < 0x80) {
      out += ch;
    } else {
      out += kHighAscii[c - 0x80u];
    }
  }
  return out;
}

}  // namespace platform
