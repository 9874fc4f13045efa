// kestrun: the file stamp, file size, path, archive-listing and housekeeping services shared by
// the Kestrel programs (libkestrun.so).
//
// Paths are DOS-form paths of the suite: drive C: is the host's root directory, \ and / both
// separate directories, names match without regard to case. A path is code page 437 text, as
// the programs show it: a name on disk that is not plain ASCII is typed in its code page 437
// form (the UTF-8 bytes of a name typed as they stand on disk name another file, and give 76 or
// 53). Services that fail throw kestrun::Error, which carries the run-time error number and its
// standard message text.
//
// The interface is C++ only: std::string and std::function cross it, so a client must be built
// with a compiler and standard library whose ABI is the library's (GCC's libstdc++ with its
// current std::string ABI, _GLIBCXX_USE_CXX11_ABI=1, the default since GCC 5; clang with
// libstdc++ alike). There is no C interface.
//
// The library exports exactly the declarations of this header (marked KESTRUN_API); it is built
// with hidden visibility, so nothing of the layers below shows in its dynamic symbol table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kestrun_error.h"

// The version of this header and of the library it belongs to: major * 1,000,000 + minor * 1,000
// + patch (1.20.1 is 1020001). A client tests it at build time (statuses and services added in
// a version are there from that number on); VersionNumber() gives the running library's.
#define KESTRUN_VERSION_NUMBER 1020001

namespace kestrun {

// KESTRUN_VERSION_NUMBER as the running library was built with it, which may be newer than the
// header a program was built against. (A library older than a service a program calls is
// refused by the loader: the service's symbol version is missing.)
KESTRUN_API int32_t VersionNumber();

// 0 when no such regular file, -1 when present; a bad path counts as no such file.
KESTRUN_API int16_t FileExists(const std::string& path);
// The file's modification stamp in local time; the year has four digits. A missing file raises
// 53, a missing directory on the way 76, a directory that may not be searched 70.
KESTRUN_API void GetFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year);
KESTRUN_API void GetFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second);
// The size in bytes (64-bit); errors as for GetFileDate.
KESTRUN_API int64_t GetFileSize(const std::string& path);
// Sets the modification stamp (local time, to the second); the access time stays (it is set again
// to the time the file holds, since some file systems, exFAT through FUSE, take no change of the
// modification time alone). A year from 0 to 79 means 2000 to 2079, one from 80 to 99 means 1980
// to 1999. Values outside the calendar (month 13, April 31, hour 24, minute or second 60,
// negative values, a year before 100 after that mapping, a moment the host cannot store) leave
// the stamp unchanged and raise no error; a missing file still raises its error.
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

// Archive listings. One listing at a time in each thread: ArchiveFindFirst starts it (and ends
// the thread's listing before, if one was open), the entry services read the current member
// while the last status is 0, ArchiveFindNext advances, ArchiveClose ends it. Threads may list
// archives at the same time, each its own listing; a listing belongs to the thread that started
// it and is read, advanced and closed from that thread only: in another thread (one that has no
// listing open) ArchiveFindNext gives kArchiveListingCut, never 1, and the entry services give
// an empty name and zeros. The other services keep no state and may be called from any thread
// (SetFileDateTime on one file from two threads at once leaves one of the two stamps).
//
// `archivePath` is a DOS-form path. `mask` selects members by name: "*" matches any run of
// characters, "?" any one, case is ignored, a mask ending in ".*" also matches a name without a
// dot, and "", "*" and "*.*" match every member. A member's name is matched whole, its folders
// included: "*.TXT" matches "DOCS/README.TXT".
//
// Statuses. ArchiveFindFirst and ArchiveFindNext give 0 when a member is current. Any other
// status ends the listing: no member is current, the entry services give an empty name and
// zeros, and ArchiveFindNext gives the same status again. Later versions may add statuses: a
// client takes any status it does not know as the end of a listing that is not whole. The
// statuses of this version:
//   0  a member is current.
//   1  the normal end: every matching member was listed. From ArchiveFindFirst: there is none:
//      no member matches, the archive is empty, or the file is missing, unreadable (no
//      permission, a folder, a device), no archive the services read, or its path cannot be
//      resolved.
//   2  kArchiveListingCut, 3 kArchiveDamaged, 4 kArchiveNeedsLibrary, 5 kArchiveListingStopped,
//   6  kArchiveEncrypted, 7 kArchivePartMissing: below. The members listed before are whole.
// When several reasons hold, the status is the first of 5, 4, 7, 6, 3, 2. Neither service
// throws for what a file holds.
KESTRUN_API void ArchiveFindFirst(const std::string& archivePath, const std::string& mask, int16_t& status);
KESTRUN_API void ArchiveFindNext(int16_t& status);
// The listing was cut short: the archive holds more members than one listing may keep (two
// million, or 512 MiB for their names and fields), or more data than a listing may unpack in its
// ten seconds to count sizes and CRCs. Also ArchiveFindNext's status in a thread that has no
// listing open (none started there, or it was closed). Not inline: clients compile this header
// as C++14 too.
constexpr int16_t kArchiveListingCut = 2;
// The archive is damaged or cut off: a header or a member's data ends early or fails its check,
// a stated size or place runs past the file's end, or the directory disagrees with the headers
// it points at. The damaged member is not listed (its CRC and sizes would be of the bytes that
// happen to be there); where the format lets the rest be found (a ZIP's local headers behind a
// damaged central directory, a cpio member after skipped bytes), the whole members after it are
// listed too, and the listing ends with this status.
constexpr int16_t kArchiveDamaged = 3;
// The archive (or its compression) is of a format that only libarchive reads, and libarchive,
// or the part of it that format needs, could not be loaded: cab, ISO 9660, cpio, ar, xar and
// RPM, and tar in bzip2, xz, lzma, lzip, zstd, lz4 or compress. Plain tar, gzip, ZIP, 7z, RAR,
// ARJ, LZH, ARC and ZOO need no library.
constexpr int16_t kArchiveNeedsLibrary = 4;
// The reading was stopped by the thread's progress function (ArchiveSetProgress): the listing
// holds the members read before.
constexpr int16_t kArchiveListingStopped = 5;
// The archive's headers are encrypted (7z made with -mhe, RAR with encrypted headers): the
// names and sizes cannot be read without the password, which the services do not take. No
// member is listed. (An archive whose data alone is encrypted is listed as any other.)
constexpr int16_t kArchiveEncrypted = 6;
// The archive is one part of a set of volumes (7z's NAME.7z.001, .002 ...; ZIP's NAME.z01 ...
// and NAME.zip; RAR's NAME.part1.rar ... or NAME.rar, NAME.r00 ...) and a part of the set is
// missing from the folder of the one opened: ArchiveMissingPart names it. The members whose
// headers and data lie in the parts present are listed. A set whose parts all lie side by side
// is listed whole from any of its parts, as one archive.
constexpr int16_t kArchivePartMissing = 7;
// The file name (no folder) of the first missing part of the set, while the status is
// kArchivePartMissing; otherwise empty. Written as ArchiveEntryName writes a name.
KESTRUN_API void ArchiveMissingPart(std::string& text, int16_t& length);
// While ArchiveFindFirst reads an archive, it calls the thread's progress function about ten
// times a second (the first time after a tenth of a second: a small archive is read without a
// call) with the count of matching members read so far; when the function returns false the
// reading stops, and the listing ends after those members with kArchiveListingStopped. The
// function is the calling thread's, kept until it is set again; an empty one calls nothing. It
// must not start another listing in the thread. An exception it throws leaves ArchiveFindFirst
// as it was thrown (the status is not written), after the listing is ended and all it held
// (memory, the open file) is freed: the thread then has no listing open.
using ArchiveProgress = std::function<bool(int64_t members)>;
KESTRUN_API void ArchiveSetProgress(ArchiveProgress progress);
// The current member's name in code page 437 (UTF-8 names converted, a character without a code
// page 437 form shown as "?"; names of unknown encoding kept byte for byte), folders ending in
// "/". `text` is blank-filled to 80 characters when the name is shorter and holds the whole name
// when it is longer; `length` is the name's length, capped at 32,767 (a longer name is all of
// `text`).
KESTRUN_API void ArchiveEntryName(std::string& text, int16_t& length);
// The member's stamp in local time, the year with four digits; zeros when the archive stores
// none.
KESTRUN_API void ArchiveEntryDate(int16_t& month, int16_t& day, int16_t& year);
KESTRUN_API void ArchiveEntryTime(int16_t& hour, int16_t& minute, int16_t& second);
// The CRC-32 of the member's data (stored, or computed where the format stores none; a 16-bit
// CRC in the low bits for LZH, ARC and ZOO; 0 for a folder). 0 also when the archive holds no
// true figure (ArchiveEntryUnknown).
KESTRUN_API void ArchiveEntryCrc(uint32_t& crc);
// The member's size unpacked, and the room it takes in the archive (64-bit). The room is 0 when
// the archive holds no true figure for it (ArchiveEntryUnknown).
KESTRUN_API void ArchiveEntrySizes(int64_t& uncompressed, int64_t& compressed);
// Which of the current member's figures the archive holds no true value for, as the sum of the
// flags below (0 when all are true, and while no member is current). A viewer shows such a field
// blank rather than the 0 the service gives for it.
// No CRC stored or computed: WinZip AES of vendor version 2, or data not read in the listing's
// time.
constexpr int16_t kArchiveNoCrc = 1;
// No room of the member's own: members packed together (a compressed cabinet's folders, an
// RPM's payload).
constexpr int16_t kArchiveNoCompressedSize = 2;
KESTRUN_API void ArchiveEntryUnknown(int16_t& fields);
// Ends the thread's listing and frees it; harmless when none is open.
KESTRUN_API void ArchiveClose();

}  // namespace kestrun
