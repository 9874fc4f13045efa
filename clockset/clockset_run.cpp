#include "clockset_run.h"

#include <cstdint>
#include <exception>

#include "banner.h"
#include "dir_search.h"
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

}  // namespace

int ClocksetRun::run(const std::string& commandTail) {
  try {
    platform::printBanner(screen_, "Clockset");
    const Options options = parseOptions(commandTail);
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

void ClocksetRun::stampFiles(const Options& options) {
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
  screen_.printLine("  File Name   Old Date  Old Time  New Date  New Time");
  screen_.printLine("------------ ---------- -------- ---------- --------");

  const bool changeDate = !options.dateText.empty();
  const bool changeTime = !options.timeText.empty();
  // The texts give the same fields for every file, so they are read once.
  Stamp wanted;
  if (changeDate) wanted.applyDateText(options.dateText);
  if (changeTime) wanted.applyTimeText(options.timeText);
  std::string line;
  for (; !match.empty(); match = search.next()) {
    const std::string path = fullPathOf(drive, directory, match);
    Stamp stamp = stampOf(path);
    // Names longer than twelve characters are shown whole and push the rest of the line.
    line = match;
    if (line.size() < 12) line.append(12 - line.size(), ' ');
    line += ' ';
    line += stamp.dateColumn();
    line += ' ';
    line += stamp.timeColumn();
    screen_.print(line);

    if (!changeDate && !changeTime) {
      screen_.printLine(" *** Not Changed ***");
      continue;
    }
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
  screen_.printLine();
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
