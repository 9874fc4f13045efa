#include "clockset_run.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <utility>

#include "banner.h"
#include "basic_text.h"
#include "dir_search.h"
#include "dos_path.h"
#include "full_path.h"
#include "kestrun.h"
#include "run_error.h"
#include "stamp.h"

namespace clockset {

namespace {

// A blank-filled buffer's first `length` characters.
std::string leading(const std::string& buffer, int16_t length) {
  return length <= 0 ? std::string() : buffer.substr(0, static_cast<std::size_t>(length));
}

// The stamp the services read for `path`.
Stamp stampOf(const std::string& path) {
  Stamp stamp;
  kestrun::GetFileDate(path, stamp.month, stamp.day, stamp.year);
  kestrun::GetFileTime(path, stamp.hour, stamp.minute, stamp.second);
  return stamp;
}

// Does the file specification, as the shell handed it, name an existing host file? A name with a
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

  std::string drive(1, ' ');
  std::string directory(256, ' ');
  std::string name(256, ' ');
  int16_t driveLength = 0, directoryLength = 0, nameLength = 0;
  kestrun::SplitPath(options.fileSpec, drive, driveLength, directory, directoryLength, name, nameLength);
  drive = leading(drive, driveLength);
  directory = leading(directory, directoryLength);

  platform::DirSearch search;
  std::string match = search.first(options.fileSpec);
  if (match.empty()) {
    screen_.printLine("No File(s) Found!");
    screen_.printLine();
    return;
  }
  printHeader();
  for (; !match.empty(); match = search.next()) {
    // Each row stands for the host file listed under it. Another program's new name may have
    // moved that file to another ~N tag since the listing, so it is reached under the name it
    // shows as now; a file gone meanwhile is not found, never another one in its place.
    const auto now = platform::shownNameOf(search.hostDirectory(), search.hostName());
    if (!now) throw platform::RunError(platform::kFileNotFound);
    stampRow(match, fullPathOf(drive, directory, *now), options);
  }
  screen_.printLine();
}

void ClocksetRun::stampRow(const std::string& shown, const std::string& path, const Options& options) {
  const bool changeDate = !options.dateText.empty();
  const bool changeTime = !options.timeText.empty();
  Stamp stamp = stampOf(path);
  // Names longer than twelve characters are shown whole and push the rest of the line.
  std::string line = shown;
  if (line.size() < 12) line.append(12 - line.size(), ' ');
  line += ' ';
  line += stamp.dateColumn();
  line += ' ';
  line += stamp.timeColumn();
  screen_.print(line);

  if (!changeDate && !changeTime) {
    screen_.printLine(" *** Not Changed ***");
    return;
  }
  // The texts give the same fields for every file.
  Stamp wanted;
  if (changeDate) wanted.applyDateText(options.dateText);
  if (changeTime) wanted.applyTimeText(options.timeText);
  if (changeDate) {
    stamp.month = wanted.month;
    stamp.day = wanted.day;
    stamp.year = wanted.year;
  }
  if (changeTime) {
    stamp.hour = wanted.hour;
    stamp.minute = wanted.minute;
    stamp.second = wanted.second;
  }
  kestrun::SetFileDateTime(path, stamp.month, stamp.day, stamp.year, stamp.hour, stamp.minute, stamp.second);
  const Stamp stored = stampOf(path);
  line.assign(1, ' ');
  line += stored.dateColumn();
  line += ' ';
  line += stored.timeColumn();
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
