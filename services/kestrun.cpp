#include "kestrun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_path.h"
#include "file_stamp.h"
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

// One look at a file serves the date and the time of one stamp
// ------------------------------------------------------------
// GetFileDate and GetFileTime are called in pairs for one stamp. The first of a pair looks at
// the file; the second, on the same path right after it (within kOneLook), shows the same look,
// so the date and the time always come from one moment and never from either side of a
// change. SetFileDateTime looks afresh before setting and reads the stamp back after it; that
// look is the one the GetFileDate and GetFileTime after it show, the stamp as the file system
// stored it. Each look serves each of the two services once; every other call looks afresh.
// SetFileDateTime always resolves its path afresh, so a stamp is only ever set on the file the
// path names now.
constexpr auto kOneLook = std::chrono::milliseconds(1);

struct Look {
  bool valid = false;
  std::string path;      // as the caller gave it
  std::string hostPath;  // the file it reached
  struct stat status {};
  std::chrono::steady_clock::time_point when;
  bool dateShown = false;
  bool timeShown = false;
  std::tm local{};  // the modification time in local time, once worked out
  bool localSet = false;

  bool recent(const std::string& dosPath,
              std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) const {
    return valid && path == dosPath && now - when <= kOneLook;
  }
  void take(const std::string& dosPath, std::string host, const struct stat& st,
            std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now()) {
    valid = true;
    path = dosPath;
    hostPath = std::move(host);
    status = st;
    when = at;
    dateShown = timeShown = localSet = false;
  }
};

// What the stamp services keep for each thread, in one place, so that a call finds it once.
struct ThreadState {
  Look look;
};

// Not inlined: a thread_local reached from inlined code costs a look-up of the thread's storage at
// every use.
[[gnu::noinline]] ThreadState& threadState() {
  thread_local ThreadState state;
  return state;
}

// The stamp for GetFileDate (`shown` = &Look::dateShown) or GetFileTime (&Look::timeShown), in
// local time.
std::tm localStampOf(const std::string& path, bool Look::*shown) {
  ThreadState& state = threadState();
  Look& look = state.look;
  if (look.*shown || !look.recent(path)) {
    look.valid = false;
    platform::ResolvedDosPath resolved = platform::resolveDosPath(path);
    const struct stat st = statOf(resolved);
    look.take(path, std::move(resolved.hostPath), st);
  }
  if (!look.localSet) {
    look.local = platform::localTimeOf(look.status.st_mtim.tv_sec);
    look.localSet = true;
  }
  look.*shown = true;
  return look.local;
}

int16_t narrow(int value) { return static_cast<int16_t>(value); }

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
  const std::tm local = localStampOf(path, &Look::dateShown);
  month = narrow(local.tm_mon + 1);
  day = narrow(local.tm_mday);
  year = narrow(local.tm_year + 1900);
}

void GetFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second) {
  const std::tm local = localStampOf(path, &Look::timeShown);
  hour = narrow(local.tm_hour);
  minute = narrow(local.tm_min);
  // A leap second shows as the last second of its minute.
  second = narrow(std::min(local.tm_sec, 59));
}

int64_t GetFileSize(const std::string& path) {
  return static_cast<int64_t>(statOf(platform::resolveDosPath(path)).st_size);
}

void SetFileDateTime(const std::string& path, int16_t month, int16_t day, int16_t year, int16_t hour, int16_t minute,
                     int16_t second) {
  const platform::ResolvedDosPath resolved = platform::resolveDosPath(path);
  const std::string& host = resolved.hostPath;
  ThreadState& state = threadState();
  Look& look = state.look;
  // Taken before the stamp is set and read back, so never later than the read-back below.
  const auto started = std::chrono::steady_clock::now();
  // The stamp before setting: a fresh look (mostly the one resolving took), since its access
  // time is set again as it is.
  look.take(path, host, statOf(resolved), started);
  const struct stat st = look.status;
  // Only a file or a folder carries a stamp of its own: a pipe, a device or a socket is refused
  // (the path's last link followed, as the stamp is set), whatever the date and time.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) throw RunError(platform::kBadFileMode);

  const std::optional<time_t> stamp = platform::stampMoment(month, day, year, hour, minute, second);
  if (!stamp) return;  // no such moment, or beyond the host clock: the stamp stays as it is
  look.valid = false;
  const auto after = platform::setModificationTime(AT_FDCWD, host.c_str(), 0, st, *stamp, host);
  if (!after) return;
  // The stamp read back: what GetFileDate and GetFileTime show next. It counts as taken when the
  // call began, so it is never shown later than a look taken after the read-back would be.
  look.take(path, host, *after, started);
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

void SplitPath(const std::string& path, std::string& drive, int16_t& driveLength, std::string& directory,
               int16_t& directoryLength, std::string& name, int16_t& nameLength) {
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

// The loops that call it already sleep while they wait for input: nothing is left to give up.
void IdleYield() {}

}  // namespace kestrun
