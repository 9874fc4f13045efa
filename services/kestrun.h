// kestrun: the file stamp, file size, path, archive-listing and housekeeping services shared by
// the Kestrel programs (libkestrun.so).
//
// Paths are DOS-form paths of the suite: drive C: is the host's root directory, \ and / both
// separate directories, names match without regard to case. Services that fail throw
// kestrun::Error, which carries the run-time error number and its standard message text.
//
// The library exports exactly the declarations of this header (marked KESTRUN_API); it is built
// with hidden visibility, so nothing of the layers below shows in its dynamic symbol table.
#pragma once

#include <cstdint>
#include <string>

#include "kestrun_error.h"

namespace kestrun {

// 0 when no such regular file, -1 when present; a bad path counts as no such file.
KESTRUN_API int16_t FileExists(const std::string& path);
// The file's modification stamp in local time; the year has four digits. A missing file raises
// 53, a missing directory on the way 76, a directory that may not be searched 70.
KESTRUN_API void GetFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year);
KESTRUN_API void GetFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second);
// The size in bytes (64-bit); errors as for GetFileDate.
KESTRUN_API int64_t GetFileSize(const std::string& path);
// Sets the modification stamp (local time, to the second); the access time stays. A year from
// 0 to 79 means 2000 to 2079, one from 80 to 99 means 1980 to 1999. Values outside the calendar
// (month 13, April 31, hour 24, minute or second 60, negative values, a year before 100 after
// that mapping, a moment the host cannot store) leave the stamp unchanged and raise no error;
// a missing file still raises its error.
KESTRUN_API void SetFileDateTime(const std::string& path, int16_t month, int16_t day, int16_t year, int16_t hour,
                                 int16_t minute, int16_t second);
// The running program's own path in DOS form, in the first `length` characters of `text`
// (which comes in as 80 blanks); a longer path makes `text` longer and is returned whole.
KESTRUN_API void GetProgramPath(std::string& text, int16_t& length);
// Drive letter without colon (length 0 when absent); directory without trailing backslash except
// the root "\"; the name. Each is written into a blank-filled buffer of 1, 256 and 256
// characters, valid for its length; a longer part makes its buffer longer and is kept whole.
// "/" separates as "\" does and is written as "\".
KESTRUN_API void SplitPath(const std::string& path, std::string& drive, int16_t& driveLength, std::string& directory,
                           int16_t& directoryLength, std::string& name, int16_t& nameLength);
// Each character of code c becomes the table's character number c + 1; the length is kept.
// A table of fewer than 256 characters raises 5 and leaves the text as it is.
KESTRUN_API void TranslateText(std::string& text, const std::string& table);
// An elapsed time in words, the units that are not zero from days down to seconds: "0 seconds",
// "1 second", "1 minute", "1 minute, 5 seconds", "1 day, 2 hours, 1 second"; a negative count
// gets "minus " in front.
KESTRUN_API std::string FormatDuration(int32_t seconds);
// The value the programs store in display setting 15 at start-up: 15 (bright white), which the
// forms toolkit uses as its highlight colour.
KESTRUN_API int16_t GetInitialScreenSetting();
// Called once per turn of a wait loop; returns at once (the loops that call it sleep while they
// wait for input).
KESTRUN_API void IdleYield();

// One archive listing at a time: ArchiveFindFirst starts it, the entry services read the current
// member while the last status is 0, ArchiveFindNext advances, ArchiveClose ends it.
KESTRUN_API void ArchiveFindFirst(const std::string& archivePath, const std::string& mask, int16_t& status);
KESTRUN_API void ArchiveFindNext(int16_t& status);
// ArchiveFindNext's status at the end of a listing that was cut short because the archive holds
// more members than one listing may keep, or more data than a listing may unpack in its time
// (1 at the archive's own end). Not inline: clients compile this header as C++14 too.
constexpr int16_t kArchiveListingCut = 2;
KESTRUN_API void ArchiveEntryName(std::string& text, int16_t& length);
KESTRUN_API void ArchiveEntryDate(int16_t& month, int16_t& day, int16_t& year);
KESTRUN_API void ArchiveEntryTime(int16_t& hour, int16_t& minute, int16_t& second);
KESTRUN_API void ArchiveEntryCrc(uint32_t& crc);
KESTRUN_API void ArchiveEntrySizes(int64_t& uncompressed, int64_t& compressed);
KESTRUN_API void ArchiveClose();

}  // namespace kestrun
