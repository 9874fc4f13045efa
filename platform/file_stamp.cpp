#include "file_stamp.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "run_error.h"

namespace platform {

namespace {

// The TZ setting, as getenv("TZ") gives it: the first entry of the environment that starts
// with "TZ=". Looked up at every stamp, so that a changed TZ is followed, and without comparing
// whole names, since most entries differ at their first character.
const char* timeZoneSetting() {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (text[0] == 'T' && text[1] == 'Z' && text[2] == '=') return text + 3;
  }
  return nullptr;
}

// The last answer of localTimeOf.
struct LocalTimeMemo {
  time_t seconds = 0;
  std::optional<std::string> zone;
  std::tm local{};
  bool valid = false;
};

// The last answer of stampMoment.
struct LocalMomentMemo {
  int fields[6] = {};
  std::optional<std::string> zone;
  time_t moment = 0;
  bool valid = false;
};

struct ThreadMemos {
  LocalTimeMemo localTime;
  LocalMomentMemo localMoment;
};

// Not inlined: a thread_local reached from inlined code costs a look-up of the thread's storage at
// every use.
[[gnu::noinline]] ThreadMemos& threadMemos() {
  thread_local ThreadMemos memos;
  return memos;
}

bool sameZone(const std::optional<std::string>& kept, const char* zone) {
  return kept.has_value() == (zone != nullptr) && (zone == nullptr || *kept == zone);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::tm localTimeOf(time_t seconds) {
  LocalTimeMemo& memo = threadMemos().localTime;
  const char* zone = timeZoneSetting();
  if (memo.valid && memo.seconds == seconds && sameZone(memo.zone, zone)) return memo.local;
  std::tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) throw RunError(kOverflow);
  memo = {seconds, zone != nullptr ? std::optional<std::string>(zone) : std::nullopt, local, true};
  return local;
}

std::optional<time_t> stampMoment(int month, int day, int year, int hour, int minute, int second) {
  int fullYear = year;
  if (year >= 0 && year <= 79) fullYear = 2000 + year;
  else if (year >= 80 && year <= 99) fullYear = 1900 + year;
  if (fullYear < 100 || month < 1 || month > 12 || day < 1 || day > daysInMonth(fullYear, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  // mktime reads the time zone afresh at every call, so its answer is kept.
  LocalMomentMemo& memo = threadMemos().localMoment;
  const int fields[6] = {fullYear, month, day, hour, minute, second};
  const char* zone = timeZoneSetting();
  if (memo.valid && std::equal(fields, fields + 6, memo.fields) && sameZone(memo.zone, zone)) return memo.moment;
  std::tm wanted{};
  wanted.tm_year = fullYear - 1900;
  wanted.tm_mon = month - 1;
  wanted.tm_mday = day;
  wanted.tm_hour = hour;
  wanted.tm_min = minute;
  wanted.tm_sec = second;
  wanted.tm_isdst = -1;
  errno = 0;
  const time_t moment = std::mktime(&wanted);
  if (moment == static_cast<time_t>(-1) && errno == EOVERFLOW) return std::nullopt;
  std::copy(fields, fields + 6, memo.fields);
  memo.zone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
  memo.moment = moment;
  memo.valid = true;
  return moment;
}

std::optional<struct stat> setModificationTime(int dirFd, const char* name, int flags, const struct stat& before,
                                               time_t moment, const std::string& shownPath) {
  timespec times[2] = {before.st_atim, {moment, 0}};
  if (::utimensat(dirFd, name, times, flags) != 0) {
    const int err = errno;
    // A stamp the file system cannot store leaves the file as it is.
    if (err == EINVAL || err == EOVERFLOW || err == ERANGE) return std::nullopt;
    throwPathErrno(err, shownPath);
  }
  // Some file systems clamp a stamp outside their range instead of refusing it; then the old
  // stamp is put back. A file system that rounds to two seconds stays within the margin and
  // keeps its rounded stamp.
  struct stat after {};
  if (::fstatat(dirFd, name, &after, flags) != 0) return std::nullopt;
  if (after.st_mtim.tv_sec > moment + 2 || after.st_mtim.tv_sec < moment - 2) {
    times[1] = before.st_mtim;
    ::utimensat(dirFd, name, times, flags);
    return std::nullopt;
  }
  return after;
}

}  // namespace platform
