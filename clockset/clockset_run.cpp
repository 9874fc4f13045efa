#include "clockset_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <utility>

#include "banner.h"
#include "basic_text.h"
#include "dir_search.h"
#include "dos_path.h"
#include "file_descriptor.h"
#include "file_stamp.h"
#include "kestrun.h"
#include "run_error.h"
#include "stamp.h"

namespace clockset {

namespace {

// The stamp the services read for `path`.
Stamp stampOf(const std::string& path) {
  Stamp stamp;
  kestrun::GetFileDate(path, stamp.month, stamp.day, stamp.year);
  kestrun::GetFileTime(path, stamp.hour, stamp.minute, stamp.second);
  return stamp;
}

// The stamp a file's status holds, in local time, as the stamp services show it.
Stamp stampOf(const struct stat& status) {
  const std::tm local = platform::localTimeOf(status.st_mtim.tv_sec);
  Stamp stamp;
  stamp.month = static_cast<int16_t>(local.tm_mon + 1);
  stamp.day = static_cast<int16_t>(local.tm_mday);
  stamp.year = static_cast<int16_t>(local.tm_year + 1900);
  stamp.hour = static_cast<int16_t>(local.tm_hour);
  stamp.minute = static_cast<int16_t>(local.tm_min);
  // A leap second shows as the last second of its minute.
  stamp.second = static_cast<int16_t>(std::min(local.tm_sec, 59));
  return stamp;
}

// The status of the entry `name` of the folder `folder`, its last link followed when `flags` is 0
// (AT_SYMLINK_NOFOLLOW: not); an entry gone since the listing raises 53.
struct stat statusIn(int folder, const std::string& name, int flags) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, flags) != 0) platform::throwErrno(errno);
  return status;
}

// Does the file pattern, as the shell handed it, name an existing host file? A name with a
// wildcard is always a pattern.
bool namesHostFile(const std::string& hostSpec) {
  if (hostSpec.empty() || hostSpec.find_first_of("*?") != std::string::npos) return false;
  struct stat info {};
  return ::stat(hostSpec.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The directory part of a host path ("." for none) and its last name.
std::pair<std::string, std::string> splitHostPath(const std::string& hostPath) {
  const auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {".", hostPath};
  return {slash == 0 ? std::string("/") : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

}  // namespace

int ClocksetRun::run(const std::string& commandTail, const std::string& hostLine) {
  try {
    platform::printBanner(screen_, "Clockset");
    const Options options = parseOptions(commandTail, hostLine);
    if (options.showHelp) {
      screen_.printLine(" Syntax: CLOCKSET.EXE {/D{:}{date}} {/T{:}{time}} {files}");
      screen_.printLine("Example: CLOCKSET.EXE /D:11-01-1994 /T:00:00:00 *.*");
      screen_.printLine();
    } else {
      stampFiles(options);
    }
    screen_.flush();
    return 0;
  } catch (const std::exception&) {
    reportFatal(platform::errorNumberOf(std::current_exception()));
  }
  return 1;
}

void ClocksetRun::printHeader() {
  screen_.printLine("  File Name   Old Date  Old Time  New Date  New Time");
  screen_.printLine("------------ ---------- -------- ---------- --------");
}

void ClocksetRun::stampFiles(const Options& options) {
  readWanted(options);
  if (namesHostFile(options.hostSpec)) {
    // That very file, under the name it shows as in its folder, reached by the path it shows
    // under now.
    const std::string path = platform::dosPathReaching(options.hostSpec);
    const auto [hostDir, hostName] = splitHostPath(options.hostSpec);
    printHeader();
    stampRow(platform::shownNameOf(hostDir, hostName).value_or(platform::upperCase(hostName)), path, options);
    screen_.printLine();
    return;
  }

  // Each row stands for the host file listed under it: it is reached by its host name in the
  // very folder that was listed (held open), so another program's new name that moves the ~N
  // tags meanwhile, or a folder renamed or put in its place, changes nothing; a file gone
  // meanwhile is not found, never another one in its place.
  platform::DirSearch search;
  std::string match;
  platform::FileDescriptor folder;
  for (int attempt = 0;; ++attempt) {
    match = search.first(options.fileSpec);
    if (match.empty()) {
      screen_.printLine("No File(s) Found!");
      screen_.printLine();
      return;
    }
    folder.reset(search.openDirectory());
    // A folder put in the listed one's place between the listing and the open is listed again.
    if (folder || errno != ESTALE || attempt == 2) break;
  }
  if (!folder) platform::throwErrno(errno == ESTALE ? ENOENT : errno);
  printHeader();
  for (; !match.empty(); match = search.next()) stampListedRow(match, folder.get(), search.hostName(), options);
  screen_.printLine();
}

void ClocksetRun::putOldColumns(std::string& line, const std::string& shown, const Stamp& stamp) {
  // Names longer than twelve characters are shown whole and push the rest of the line.
  line.assign(shown);
  if (line.size() < 12) line.append(12 - line.size(), ' ');
  stamp.appendColumns(line);
}

void ClocksetRun::readWanted(const Options& options) {
  // The texts give the same fields for every file, so they are read once.
  if (!options.dateText.empty()) wanted_.applyDateText(options.dateText);
  if (!options.timeText.empty()) wanted_.applyTimeText(options.timeText);
}

Stamp ClocksetRun::wantedStamp(Stamp stamp, const Options& options) const {
  if (!options.dateText.empty()) {
    stamp.month = wanted_.month;
    stamp.day = wanted_.day;
    stamp.year = wanted_.year;
  }
  if (!options.timeText.empty()) {
    stamp.hour = wanted_.hour;
    stamp.minute = wanted_.minute;
    stamp.second = wanted_.second;
  }
  return stamp;
}

void ClocksetRun::stampRow(const std::string& shown, const std::string& path, const Options& options) {
  const Stamp old = stampOf(path);
  std::string line;
  putOldColumns(line, shown, old);
  screen_.print(line);
  if (options.dateText.empty() && options.timeText.empty()) {
    screen_.printLine(" *** Not Changed ***");
    return;
  }
  const Stamp stamp = wantedStamp(old, options);
  kestrun::SetFileDateTime(path, stamp.month, stamp.day, stamp.year, stamp.hour, stamp.minute, stamp.second);
  line.clear();
  stampOf(path).appendColumns(line);
  screen_.printLine(line);
}

void ClocksetRun::stampListedRow(const std::string& shown, int folder, const std::string& hostName,
                                 const Options& options) {
  // The entry as listed: a link is followed (its target's stamp is shown and set), anything else
  // is set without following, so a name swapped for a link after this look sets the link's own
  // stamp, never its target's.
  int flags = AT_SYMLINK_NOFOLLOW;
  struct stat before = statusIn(folder, hostName, flags);
  if (S_ISLNK(before.st_mode)) {
    flags = 0;
    before = statusIn(folder, hostName, flags);
  }
  const Stamp old = stampOf(before);
  // One line buffer serves every row.
  std::string& line = line_;
  putOldColumns(line, shown, old);
  if (options.dateText.empty() && options.timeText.empty()) {
    line += " *** Not Changed ***";
    screen_.printLine(line);
    return;
  }
  // The row is printed whole once the stamp is read back; a failure on the way shows the
  // columns printed so far before the error.
  try {
    // Only a file or a folder carries a stamp of its own: a pipe, a device or a socket is refused.
    if (!S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode)) throw platform::RunError(platform::kBadFileMode);
    const Stamp stamp = wantedStamp(old, options);
    const std::optional<time_t> moment =
        platform::stampMoment(stamp.month, stamp.day, stamp.year, stamp.hour, stamp.minute, stamp.second);
    // The stamp read back; where nothing was set (no such moment, a stamp the file system does
    // not store), a fresh look at the file.
    std::optional<struct stat> after;
    if (moment) after = platform::setModificationTime(folder, hostName.c_str(), flags, before, *moment, hostName);
    if (!after) after = statusIn(folder, hostName, flags);
    stampOf(*after).appendColumns(line);
  } catch (...) {
    screen_.print(line);
    throw;
  }
  screen_.printLine(line);
}

void ClocksetRun::reportFatal(int errorNumber) {
  // The first line end finishes a report line already begun.
  screen_.printLine();
  screen_.printLine("Clockset Fatal Error!  Terminating Execution...");
  screen_.printLine("Error #" + std::to_string(errorNumber) + ": " + platform::errorText(errorNumber));
  screen_.printLine();
  screen_.printLine("CLOCKSET.EXE /? for help.");
  screen_.flush();
}

}  // namespace clockset
