// A file's modification stamp in local time: reading it as date and time fields, and setting it
// from them. The stamp services and Clockset share these rules.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace platform {

// The local time of a moment. The last answer of the calling thread is kept for the same moment
// and the same TZ setting (a run of stamps mostly shows one moment on many files); a changed TZ
// is followed. Throws RunError 6 (Overflow) for a moment the host cannot show.
std::tm localTimeOf(time_t seconds);

// The moment that a stamp's fields name in local time: a year from 0 to 79 means 2000 to 2079,
// one from 80 to 99 means 1980 to 1999. nullopt outside the calendar (month 13, April 31, hour
// 24, minute or second 60, negative values, a year before 100 after that mapping) and beyond the
// host clock. The last answer of the calling thread is kept for the same fields and TZ.
std::optional<time_t> stampMoment(int month, int day, int year, int hour, int minute, int second);

// Sets the modification time of the entry `name` of the folder `dirFd` (AT_FDCWD: the current
// one) to `moment`, `flags` 0 (the last link followed) or AT_SYMLINK_NOFOLLOW, and gives the
// status read back after it. `before` is the file's status as just looked at: its access time is
// set again as it is, not left out, since some file systems (exFAT through FUSE) take no change
// that names the modification time alone. A stamp the file system refuses (EINVAL, EOVERFLOW,
// ERANGE) or clamps beyond two seconds of it (ext4 keeps nothing before December 1901; then the
// old stamp is put back) leaves the file as it was: nullopt, as when the read-back fails. Any
// other failure throws the RunError of its errno, on `shownPath` (for the error's number only).
std::optional<struct stat> setModificationTime(int dirFd, const char* name, int flags, const struct stat& before,
                                               time_t moment, const std::string& shownPath);

}  // namespace platform
