// The text of the archive viewer's listing: its header lines, one line per member, and the
// stamp texts above the list. Plain text work, no forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hexcraft {

inline constexpr std::string_view kListingHeader =
    "Filename            Date     Time     CRC      Curr. Size  Orig. Size";
inline constexpr std::string_view kListingRule =
    "------------------- -------- -------- -------- ----------- -----------";
inline constexpr std::string_view kNoFilesFound = "No File(s) Found";
// The last line of a listing that the services cut short: the archive holds more members than
// one listing may keep, or more data than can be unpacked in the time a listing may take.
inline constexpr std::string_view kListingCut = "Listing Cut Short: Archive Too Large To List Whole";
// The last line of a listing that met damage: the members above it are whole, the ones that
// were cut off, overrun the file or fail their checks are not shown.
inline constexpr std::string_view kListingDamaged = "Archive Damaged: Only Its Whole Members Are Shown";
// The last line when the archive's headers are encrypted: nothing can be listed without the
// password.
inline constexpr std::string_view kListingEncrypted = "Names Need A Password: The Archive's Headers Are Encrypted";
// The last line when a part of a set of volumes is missing: this text and the part's name.
inline constexpr std::string_view kListingPartMissing = "Part Of The Set Missing: ";
// The last line of a listing that ended with a status this program does not know (a newer
// library's): this text, the status and ")".
inline constexpr std::string_view kListingEndedEarly = "Listing Ended Early (Status ";
// The last line when the archive's format (or compression) needs libarchive, which could not
// be loaded, or lacks the part for it.
inline constexpr std::string_view kListingNeedsLibrary = "Cannot List: This Format Needs libarchive, Not Found";

// The last line of a listing whose reading was stopped with Esc.
inline constexpr std::string_view kListingStopped = "Listing Stopped By Esc: Only The Members Read Are Shown";

// The line shown while the archive is read: "Reading The Archive: 12,345 Members So Far (Esc Stops)".
std::string readingLine(int64_t members);

// What the archive services report for one member. `nameText` is the name buffer as returned
// (80 characters, blank-filled, or longer for a longer name) and `nameLength` the name's length.
struct MemberFields {
  std::string nameText;
  int nameLength = 0;
  int month = 0, day = 0, year = 0;
  int hour = 0, minute = 0, second = 0;
  uint32_t crc = 0;
  int64_t compressed = 0;
  int64_t uncompressed = 0;
  // The archive holds no true CRC, or no stored size of the member's own: the column is blank.
  bool crcKnown = true;
  bool compressedKnown = true;
};

// A member's line: the name padded to 20 columns (a name over 22 characters shown as "..." and
// its last 19), date with a two-digit year, time, CRC in eight capital hex digits, stored
// size and original size grouped in thousands to 11 columns (a figure the archive does not
// hold as blanks). A longer field is kept whole and pushes the rest of the line to the right.
std::string memberLine(const MemberFields& member);

// The name as the list shows it: the first `length` characters of the buffer, or "..." and the
// last 19 of them when there are more than 22.
std::string shownMemberName(std::string_view nameText, int length);

// The archive's own stamp above the list: "MM-DD-YYYY" and "HH:MM:SS".
std::string archiveDateText(int month, int day, int year);
std::string timeText(int hour, int minute, int second);

// The directory and the name the file dialog returned, joined with "\" unless the directory
// already ends with one.
std::string joinPath(const std::string& directory, const std::string& fileName);

}  // namespace hexcraft
