// One run of Clockset: banner, options, the stamping pass with its report table, and the
// fatal-error handler.
#pragma once

#include <string>

#include "options.h"
#include "text_screen.h"

namespace clockset {

class ClocksetRun {
 public:
  explicit ClocksetRun(platform::TextScreen& screen) : screen_(screen) {}
  // Runs the program on the command-line tail (code page 437, commandLineTail) and the same
  // arguments as the shell handed them (hostCommandLine), and returns the exit status: 0 after
  // the report, the help text or "No File(s) Found!", 1 after the fatal-error handler. A file
  // specification without wildcards that names an existing host file as given is that file;
  // any other is searched as a DOS-form pattern.
  int run(const std::string& commandTail, const std::string& hostLine);

 private:
  void stampFiles(const Options& options);
  void printHeader();
  void stampRow(const std::string& shown, const std::string& path, const Options& options);
  void reportFatal(int errorNumber);

  platform::TextScreen& screen_;
};

}  // namespace clockset
