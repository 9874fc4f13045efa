// The archive viewer's load work without the form: the archive's own stamp texts and the lines
// of the listing, asked of the archive services in the order the viewer must ask them.
//
// A run-time error in any step has no effect and the work carries on with the next step: a
// failed stamp read shows zeros, a failed entry read leaves that field of the member zero (or
// its name empty). The member loop ends when the services say there is no further member, and
// also when the call that moves to the next member fails: the listing then ends with a line
// "Error #" + number + ", " + the standard message text, so a cut-short listing never passes
// for a whole one. A listing the services end with any status but the normal end (cut short,
// damaged, encrypted, a part of a set missing, one this program does not know) ends with a
// line that says so; a figure the archive does not hold shows blank.
#pragma once

#include <functional>
#include <string>

#include "archive_services.h"

namespace hexcraft {

struct ArchiveStampTexts {
  std::string date;  // "MM-DD-YYYY"
  std::string time;  // "HH:MM:SS"
};

// GetFileDate and GetFileTime on the archive's path.
ArchiveStampTexts readArchiveStamp(ArchiveServices& services, const std::string& fullPath);

// Adds the two header lines, one line per member (or "No File(s) Found") and, after a failed
// move to the next member, the error line; ends the listing with ArchiveClose whatever
// happened. Returns the number of members listed.
//
// `progress.reading`, when given, is handed to the services for the time ArchiveFindFirst reads
// the archive (called with the count of members so far, false from it stops the reading), and
// `progress.done` is called once that reading is over, before the member lines are added.
struct ReadingProgress {
  std::function<bool(int64_t)> reading;
  std::function<void()> done;
};
int buildListing(ArchiveServices& services, const std::string& fullPath,
                 const std::function<void(std::string)>& addLine, const ReadingProgress& progress = {});

// The last line of a listing that a failing service cut short.
std::string listingErrorLine(int errorNumber);

}  // namespace hexcraft
