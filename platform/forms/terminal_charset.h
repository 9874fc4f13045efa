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

}  // namespace forms
