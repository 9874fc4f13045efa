// The character a terminal shows for a code page 437 character.
#pragma once

#include <cstdint>

namespace forms {

// On a UTF-8 terminal the character's Unicode form (the byte 0 as a blank). Otherwise, and for a
// character the terminal would not show one cell wide, a plain ASCII stand-in: letters without
// their accents, box and line drawing as "+", "-", "=" and "|", light and medium shades as ":" and
// the dark shade and blocks as "#" (a scroll bar's thumb stays apart from its track).
char32_t terminalCharacter(uint8_t cp437, bool utf8);

// The plain ASCII stand-in for a code page 437 character (printable ASCII stays as it is).
char asciiStandIn(uint8_t cp437);

// The character shown for a byte of data (the hex editor's character box): its Unicode form where
// the terminal's character set has it one cell wide (printable ASCII everywhere; the whole code
// page on a UTF-8 terminal; the Latin-1 letters in a Latin-1 locale), the byte 0 as a blank, and
// "." for every other byte, so that no byte passes for a letter it is not.
char32_t terminalDataCharacter(uint8_t cp437, bool utf8);

// The key of the VT100 line-drawing set (terminfo's "acsc") that draws a code page 437 character
// on a terminal that is not UTF-8: "q" for a horizontal line, "l" for a top-left corner (double
// lines as single ones), "a" for the shades, "0" for the full block, the arrows and a few signs.
// 0 when the set has no such character.
char acsKeyFor(uint8_t cp437);

}  // namespace forms
