// kestrun: the file stamp, file size, path, archive-listing and housekeeping services shared by
// the Kestrel programs (libkestrun.so).
//
// Paths are DOS-form paths of the suite (see platform/dos_path.h). Services that fail raise a
// platform::RunError carrying the run-time error number.
#pragma once

#include <cstdint>
#include <string>

namespace kestrun {

// 0 when no such file, non-zero when present.
int16_t FileExists(const std::string& path);
// The file's modification stamp in local time; the year has four digits.
void GetFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year);
void GetFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second);
int64_t GetFileSize(const std::string& path);
// Sets the modification stamp (local time, to the second). A year from 0 to 99 means 1980 to
// 2079. Values outside the calendar leave the stamp unchanged and raise no error.
void SetFileDateTime(const std::string& path, int16_t month, int16_t day, int16_t year,
                     int16_t hour, int16_t minute, int16_t second);
// The running program's own path in DOS form, in the first `length` characters of `text`.
void GetProgramPath(std::string& text, int16_t& length);
// Drive letter without colon (length 0 when absent); directory without trailing backslash except
// the root "\"; the name. Each is written into a blank-filled buffer valid for its length.
void SplitPath(const std::string& path, std::string& drive, int16_t& driveLength,
               std::string& directory, int16_t& directoryLength, std::string& name, int16_t& nameLength);
// Each character of code c becomes the table's character number c + 1; the length is kept.
void TranslateText(std::string& text, const std::string& table);
// An elapsed time in words: "0 seconds", "1 minute, 5 seconds", ...
std::string FormatDuration(int32_t seconds);
// The value the programs store in display setting 15 at start-up.
int16_t GetInitialScreenSetting();
// Called once per turn of a wait loop; lets the machine rest and returns.
void IdleYield();

// One archive listing at a time: ArchiveFindFirst starts it, the entry services read the current
// member while the last status is 0, ArchiveFindNext advances, ArchiveClose ends it.
void ArchiveFindFirst(const std::string& archivePath, const std::string& mask, int16_t& status);
void ArchiveFindNext(int16_t& status);
void ArchiveEntryName(std::string& text, int16_t& length);
void ArchiveEntryDate(int16_t& month, int16_t& day, int16_t& year);
void ArchiveEntryTime(int16_t& hour, int16_t& minute, int16_t& second);
void ArchiveEntryCrc(uint32_t& crc);
void ArchiveEntrySizes(int64_t& uncompressed, int64_t& compressed);
void ArchiveClose();

}  // namespace kestrun
