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
  // Each key of the line-drawing set with the code page 437 characters it draws.
  static constexpr struct {
    char key;
    std::string_view codes;
  } kKeys[] = {
      {'q', "\xC4\xCD"},          // horizontal lines
      {'x', "\xB3\xBA"},          // vertical lines
      {'l', "\xDA\xC9\xD5\xD6"},  // top-left corners
      {'k', "\xBF\xBB\xB8\xB7"},  // top-right corners
      {'m', "\xC0\xC8\xD4\xD3"},  // bottom-left corners
      {'j', "\xD9\xBC\xBE\xBD"},  // bottom-right corners
      {'t', "\xC3\xCC\xC6\xC7"},  // tees pointing right
      {'u', "\xB4\xB9\xB5\xB6"},  // tees pointing left
      {'w', "\xC2\xCB\xD1\xD2"},  // tees pointing down
      {'v', "\xC1\xCA\xCF\xD0"},  // tees pointing up
      {'n', "\xC5\xCE\xD7\xD8"},  // crossings
      {'a', "\xB0\xB1\xB2"},      // shades
      {'0', "\xDB"},              // full block
      {'-', "\x18\x1E"},          // arrows up
      {'.', "\x19\x1F"},          // arrows down
      {'+', "\x1A\x10"},          // arrows right
      {',', "\x1B\x11"},          // arrows left
      {'`', "\x04"},              // diamond
      {'f', "\xF8"},              // degree
      {'g', "\xF1"},              // plus-minus
      {'y', "\xF3"},              // less or equal
      {'z', "\xF2"},              // greater or equal
      {'{', "\xE3"},              // pi
      {'}', "\x9C"},              // pound
      {'~', "\x07\xF9\xFA"},      // bullets
  };
  for (const auto& k : kKeys)
    if (k.codes.find(static_cast<char>(c)) != std::string_view::npos) return k.key;
  return 0;
}

char32_t terminalCharacter(uint8_t c, bool utf8) {
  if (c == 0) return U' ';
  if (!utf8) return static_cast<char32_t>(asciiStandIn(c));
  const char32_t u = platform::cp437ToUnicode(c);
  if (::wcwidth(static_cast<wchar_t>(u)) != 1) return static_cast<char32_t>(asciiStandIn(c));
  return u;
}

}  // namespace forms
