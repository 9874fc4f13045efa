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

char32_t terminalDataCharacter(uint8_t c, bool utf8) {
  if (c == 0) return U' ';
  if (c >= 32 && c < 127) return static_cast<char32_t>(c);
  const char32_t u = platform::cp437ToUnicode(c);
  // wcwidth follows the locale's character set: -1 for a character it lacks.
  if ((utf8 || u < 0x100) && ::wcwidth(static_cast<wchar_t>(u)) == 1) return u;
  return U'.';
}

char acsKeyFor(uint8_t c) {
  switch (c) {
    case 0xC4: case 0xCD: return 'q';                          // horizontal lines
    case 0xB3: case 0xBA: return 'x';                          // vertical lines
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';    // top-left corners
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';    // top-right
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';    // bottom-left
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';    // bottom-right
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';    // tees pointing right
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';    // pointing left
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';    // pointing down
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';    // pointing up
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';    // crossings
    case 0xB0: case 0xB1: case 0xB2: return 'a';               // shades
    case 0xDB: return '0';                                     // full block
    case 0x18: case 0x1E: return '-';                          // arrows up
    case 0x19: case 0x1F: return '.';                          // down
    case 0x1A: case 0x10: return '+';                          // right
    case 0x1B: case 0x11: return ',';                          // left
    case 0x04: return '`';                                     // diamond
    case 0xF8: return 'f';                                     // degree
    case 0xF1: return 'g';                                     // plus-minus
    case 0xF3: return 'y';                                     // less or equal
    case 0xF2: return 'z';                                     // greater or equal
    case 0xE3: return '{';                                     // pi
    case 0x9C: return '}';                                     // pound
    case 0x07: case 0xF9: case 0xFA: return '~';               // bullets
    default: return 0;
  }
}

char32_t terminalCharacter(uint8_t c, bool utf8) {
  if (c == 0) return U' ';
  if (!utf8) return static_cast<char32_t>(asciiStandIn(c));
  const char32_t u = platform::cp437ToUnicode(c);
  if (::wcwidth(static_cast<wchar_t>(u)) != 1) return static_cast<char32_t>(asciiStandIn(c));
  return u;
}

}  // namespace forms
