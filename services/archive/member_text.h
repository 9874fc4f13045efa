// Stamps and names of members: the conversions every reader shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive_reader.h"

namespace kestrun::archive {

// A DOS date and time field pair, taken as stored (it is local time already).
void setDosStamp(Member& member, uint16_t date, uint16_t time);
// Seconds since 1970-01-01 UTC, shown in local time.
void setUnixStamp(Member& member, int64_t seconds);
// A Windows FILETIME (100 ns units since 1601-01-01 UTC), shown in local time.
void setFiletimeStamp(Member& member, uint64_t filetime);

// UTF-8 text as code page 437: characters without a code page 437 form, and bytes that are not
// valid UTF-8, become '?'.
std::string utf8ToCp437Lossy(std::string_view utf8);
// UTF-16 code units as code page 437, as utf8ToCp437Lossy(utf16ToUtf8(text)) gives them, in one
// pass (the 7z names of a large listing).
std::string utf16ToCp437Lossy(std::u16string_view text);
// UTF-16LE code units as UTF-8 (unpaired surrogates become U+FFFD).
std::string utf16ToUtf8(std::u16string_view text);
// A name of unknown encoding: valid UTF-8 with characters past ASCII is converted as above,
// anything else is kept byte for byte as code page 437.
std::string unknownNameToCp437(std::string_view name);

}  // namespace kestrun::archive
