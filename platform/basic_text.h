// Text helpers shared by the programs: reading typed numbers, rounding, 16-bit conversion,
// thousands grouping, upper-casing and trimming.
//
// All texts are code page 437 bytes; the letters with an upper-case form are those of
// upperCp437 (cp437.h): a-z and the accented small letters whose capital code page 437 holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Reads a typed number: leading blanks are skipped, then either a decimal number (optional sign,
// digits, optional fraction after ".", optional exponent "E" or "D" with optional sign) or "&H"
// followed by hexadecimal digits. Reading stops at the first character that does not belong to
// the number; no number at all gives 0. A hexadecimal number of up to four digits is read as a
// signed 16-bit pattern ("&HFFFF" is -1), a longer one as a signed 32-bit pattern.
double readNumber(std::string_view text);

// Reads a whole number the simple way: leading blanks, an optional sign and the decimal digits
// that follow; reading stops at the first other character; no digits give 0.
double readDecimalDigits(std::string_view text);

// Rounds to the nearest whole number; an exact half goes to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);

// Rounds `value` as roundHalfEven does and converts it to a signed 16-bit integer. A result
// outside -32768..32767 (or a value that is not a number) throws RunError 6 (Overflow); the
// caller catches it and goes on.
int16_t toInt16(double value);

// The decimal digits of n with "," between groups of three counted from the right, padded on
// the left with blanks to `width`; a longer text is returned whole. A negative n gets a "-"
// before its digits.
std::string FormatThousands(int64_t n, int width);

// The text with every letter turned into its capital as upperCp437 does; every other byte stays.
std::string upperCase(std::string_view text);

// The text without leading blanks, without trailing blanks, or without both.
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);
std::string trim(std::string_view text);

// The command-line tail of a program started with `argc` and `argv`: the arguments after the
// program name joined by single blanks, each turned from UTF-8 into code page 437 where it has
// a code page 437 form (an argument that has none is kept byte for byte).
std::string commandLineTail(int argc, const char* const* argv);
// The same arguments as the shell handed them, byte for byte, joined by single blanks: the host
// names they may be.
std::string hostCommandLine(int argc, const char* const* argv);

}  // namespace platform
