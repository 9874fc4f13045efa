#include "kestrun.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "dos_path.h"
#include "run_error.h"

namespace kestrun {

namespace {

using platform::RunError;

// The status of the file a resolved path names, links followed; nullopt with errno set when
// there is none. Resolving has mostly looked at the entry already, and for anything but a link
// that answer is the one stat would give.
std::optional<struct stat> fileStatus(const platform::ResolvedDosPath& resolved) {
  if (resolved.entry && !S_ISLNK(resolved.entry->st_mode)) return resolved.entry;
  struct stat st {};
  if (::stat(resolved.hostPath.c_str(), &st) != 0) return std::nullopt;
  return st;
}

struct stat statOf(const platform::ResolvedDosPath& resolved) {
  const auto st = fileStatus(resolved);
  if (!st) platform::throwPathErrno(errno, resolved.hostPath);
  return *st;
}

struct stat statOf(const std::string& path) { return statOf(platform::resolveDosPath(path)); }

std::tm localStampOf(const std::string& path) {
  const struct stat st = statOf(path);
  const time_t seconds = st.st_mtim.tv_sec;
  std::tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) throw RunError(platform::kOverflow);
  return local;
}

int16_t narrow(int value) { return static_cast<int16_t>(value); }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Writes `part` into a blank-filled buffer of `size` characters; a longer part is kept whole.
void fillBuffer(std::string& buffer, std::size_t size, const std::string& part, int16_t& length) {
  buffer.assign(std::max(size, part.size()), ' ');
  buffer.replace(0, part.size(), part);
  length = narrow(static_cast<int>(std::min<std::size_t>(part.size(), INT16_MAX)));
}

void appendUnit(std::string& text, int64_t count, const char* unit) {
  if (!text.empty()) text += ", ";
  text += std::to_string(count);
  text += ' ';
  text += unit;
  if (count != 1) text += 's';
}

}  // namespace

int16_t FileExists(const std::string& path) {
  try {
    const auto st = fileStatus(platform::resolveDosPath(path));
    return st && S_ISREG(st->st_mode) ? int16_t{-1} : int16_t{0};
  } catch (const RunError&) {
    return 0;
  }
}

void GetFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year) {
  const std::tm local = localStampOf(path);
  month = narrow(local.tm_mon + 1);
  day = narrow(local.tm_mday);
  year = narrow(local.tm_year + 1900);
}

void GetFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second) {
  const std::tm local = localStampOf(path);
  hour = narrow(local.tm_hour);
  minute = narrow(local.tm_min);
  // A leap second shows as the last second of its minute.
  second = narrow(std::min(local.tm_sec, 59));
}

int64_t GetFileSize(const std::string& path) { return static_cast<int64_t>(statOf(path).st_size); }

void SetFileDateTime(const std::string& path, int16_t month, int16_t day, int16_t year,
                     int16_t hour, int16_t minute, int16_t second) {
  const platform::ResolvedDosPath resolved = platform::resolveDosPath(path);
  const std::string& host = resolved.hostPath;
  const struct stat st = statOf(resolved);

  int fullYear = year;
  if (year >= 0 && year <= 79) fullYear = 2000 + year;
  else if (year >= 80 && year <= 99) fullYear = 1900 + year;
  if (fullYear < 100 || month < 1 || month > 12 || day < 1 || day > daysInMonth(fullYear, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return;  // no such moment: the stamp stays as it is
  }
  std::tm wanted {};
  wanted.tm_year = fullYear - 1900;
  wanted.tm_mon = month - 1;
  wanted.tm_mday = day;
  wanted.tm_hour = hour;
  wanted.tm_min = minute;
  wanted.tm_sec = second;
  wanted.tm_isdst = -1;
  errno = 0;
  const time_t stamp = std::mktime(&wanted);
  if (stamp == static_cast<time_t>(-1) && errno == EOVERFLOW) return;  // beyond the host clock
  timespec times[2] {};
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays
  times[1].tv_sec = stamp;
  times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) {
    const int err = errno;
    // A stamp the file system cannot store leaves the file as it is.
    if (err == EINVAL || err == EOVERFLOW || err == ERANGE) return;
    platform::throwPathErrno(err, host);
  }
  // Some file systems clamp a stamp outside their range instead of refusing it (ext4 keeps
  // nothing before December 1901); then the old stamp is put back. A file system that rounds
  // to two seconds stays within the margin and keeps its rounded stamp.
  struct stat after {};
  if (::stat(host.c_str(), &after) == 0 && (after.st_mtim.tv_sec > stamp + 2 || after.st_mtim.tv_sec < stamp - 2)) {
    times[1] = st.st_mtim;
    ::utimensat(AT_FDCWD, host.c_str(), times, 0);
  }
}

void GetProgramPath(std::string& text, int16_t& length) {
  std::string host(PATH_MAX, '\0');
  const ssize_t got = ::readlink("/proc/self/exe", host.data(), host.size());
  if (got < 0) platform::throwErrno(errno);
  host.resize(static_cast<std::size_t>(got));
  const std::string dos = platform::dosPathOf(host);
  if (text.size() < dos.size()) text.resize(dos.size(), ' ');
  text.replace(0, dos.size(), dos);
  length = narrow(static_cast<int>(std::min<std::size_t>(dos.size(), INT16_MAX)));
}

void SplitPath(const std::string& path, std::string& drive, int16_t& driveLength,
               std::string& directory, int16_t& directoryLength, std::string& name, int16_t& nameLength) {
  std::string rest = path;
  std::string drivePart;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    drivePart = rest.substr(0, 1);
    rest.erase(0, 2);
  }
  for (char& c : rest) {
    if (c == '/') c = '\\';
  }
  std::string directoryPart;
  std::string namePart = rest;
  const auto cut = rest.rfind('\\');
  if (cut != std::string::npos) {
    directoryPart = rest.substr(0, cut + 1);
    namePart = rest.substr(cut + 1);
    while (directoryPart.size() > 1 && directoryPart.back() == '\\') directoryPart.pop_back();
    if (directoryPart.find_first_not_of('\\') == std::string::npos) directoryPart = "\\";
  }
  fillBuffer(drive, 1, drivePart, driveLength);
  fillBuffer(directory, 256, directoryPart, directoryLength);
  fillBuffer(name, 256, namePart, nameLength);
}

void TranslateText(std::string& text, const std::string& table) {
  if (table.size() < 256) throw RunError(platform::kIllegalFunctionCall);
  for (char& c : text) c = table[static_cast<unsigned char>(c)];
}

std::string FormatDuration(int32_t seconds) {
  int64_t rest = seconds;
  const bool negative = rest < 0;
  if (negative) rest = -rest;
  const int64_t days = rest / 86400;
  const int64_t hours = rest / 3600 % 24;
  const int64_t minutes = rest / 60 % 60;
  const int64_t secs = rest % 60;
  std::string text;
  if (days > 0) appendUnit(text, days, "day");
  if (hours > 0) appendUnit(text, hours, "hour");
  if (minutes > 0) appendUnit(text, minutes, "minute");
  if (secs > 0 || text.empty()) appendUnit(text, secs, "second");
  return negative ? "minus " + text : text;
}

int16_t GetInitialScreenSetting() { return 15; }

void IdleYield() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

}  // namespace kestrun
