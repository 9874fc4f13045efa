// One run of Clockset: banner, options, the stamping pass with its report table, and the
// fatal-error handler.
#pragma once

#include <string>

#include "options.h"
#include "stamp.h"
#include "text_screen.h"

namespace clockset {

class ClocksetRun {
 public:
  explicit ClocksetRun(platform::TextScreen& screen) : screen_(screen) {}
  // Runs the program on the command-line tail (code page 437, commandLineTail) and the same
  // arguments as the shell handed them (hostCommandLine), and returns the exit status: 0 after
  // the report, the help text or "No File(s) Found!", 1 after the fatal-error handler. A
  // file pattern without wildcards that names an existing host file as given is that file;
  // any other is searched as a DOS-form pattern.
  int run(const std::string& commandTail, const std::string& hostLine);

 private:
  void stampFiles(const Options& options);
  void printHeader();
  // One row for the file at a DOS-form path, through the stamp services.
  void stampRow(const std::string& shown, const std::string& path, const Options& options);
  // One row for the entry `hostName` of the listed folder `folder` (a descriptor).
  void stampListedRow(const std::string& shown, int folder, const std::string& hostName, const Options& options);
  static void putOldColumns(std::string& line, const std::string& shown, const Stamp& stamp);
  // The fields that the date and time texts give (read once a run), and a stamp with them.
  void readWanted(const Options& options);
  Stamp wantedStamp(Stamp stamp, const Options& options) const;
  void reportFatal(int errorNumber);

  platform::TextScreen& screen_;
  Stamp wanted_;
  std::string line_;
};

}  // namespace clockset
