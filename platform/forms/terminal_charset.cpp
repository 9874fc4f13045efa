#include "forms/terminal_charset.h"

#include <string_view>
#include <wchar.h>

#include "cp437.h"

namespace forms {

namespace {

// Stand-ins for 0-31 (the PC's graphic characters) and 128-255.
constexpr std::string_view kLow = " oo****.#o#mfdd*><|!PS-|^v><L-^v";
constexpr std::string_view kHigh =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 128-159: accented letters, currency signs
    "aiounNao?--24!<>::#|++++++|+++++"   // 160-191: accents, fractions, shades, box drawing
    "++++-++++++++=+++++++++++++#####"   // 192-223: box drawing and blocks
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // 224-255: Greek letters and mathematical signs

}  // namespace

char asciiStandIn(uint8_t c) {
  if (c < 32) return kLow[c];
  if (c < 127) return static_cast<char>(c);
  if (c == 127) return '^';
  if (c == 179 || c == 186) return '|';
  if (c == 196) return '-';
  return kHigh[static_cast<std::size_t>(c - 128)];
}

char32_t terminalCharacter(uint8_t c, bool utf8) {
  if (c == 0) return U' ';
  if (!utf8) return static_cast<char32_t>(asciiStandIn(c));
  const char32_t u = platform::cp437ToUnicode(c);
  if (::wcwidth(static_cast<wchar_t>(u)) != 1) return static_cast<char32_t>(asciiStandIn(c));
  return u;
}

}  // namespace forms
