// Code page 437 and its Unicode counterparts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode character that code page 437 byte `c` shows (0 shows as a blank; 1-31 and 127 as
// the PC's graphic characters).
char32_t cp437ToUnicode(uint8_t c);
// The code page 437 byte for a Unicode character, when it has one.
std::optional<uint8_t> unicodeToCp437(char32_t u);
// Appends the UTF-8 bytes of Unicode character `u`.
void appendUtf8(std::string& out, char32_t u);
// Code page 437 text as UTF-8.
std::string cp437ToUtf8(std::string_view text);
// UTF-8 text as code page 437; nullopt when a character has no code page 437 form.
std::optional<std::string> utf8ToCp437(std::string_view text);
// Plain ASCII stand-ins for code page 437 text, for terminals without UTF-8: accented letters
// lose their accents, the shades 176, 177 and 178 become '.', ':' and '#', the full and half
// blocks '#', single and double lines '|', '-', '=' and '+'; tab, line feed and carriage return
// pass unchanged unless `lineControls` is false, when they get their stand-ins as well.
std::string cp437ToAscii(std::string_view text, bool lineControls = true);
// The capital of a code page 437 letter: a-z and the small letters that have a capital in code
// page 437 (\x87 c-cedilla, \x81 u-umlaut, \x82 e-acute, \x84 a-umlaut, \x86 a-ring, \x91 ae,
// \x94 o-umlaut, \xA4 n-tilde); every other byte is its own capital. Shown names are folded by
// this, and so is every name typed, so the two always meet.
char upperCp437(char c);
// Decodes one UTF-8 character starting at text[i] and moves i past it; nullopt (i unchanged) for
// a byte sequence that is no well-formed UTF-8.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i);

}  // namespace platform
