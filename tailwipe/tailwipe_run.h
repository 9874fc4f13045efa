// One run of Tailwipe: banner, file name, the block-by-block pass with its progress bar, and
// the fatal-error handler.
#pragma once

#include <string>
#include <vector>

#include "binary_file.h"
#include "text_screen.h"

namespace tailwipe {

// An argument that starts with "-" and names no existing file, as given or through the DOS-form
// rules: an option, and Tailwipe has none (--help and --version, the whole command line, are
// answered before it runs). "-x" names a file of that name when there is one; "./-x" always does.
bool isUnknownOption(const std::string& argument);
bool holdsUnknownOption(const std::vector<std::string>& arguments);

class TailwipeRun {
 public:
  explicit TailwipeRun(platform::TextScreen& screen) : screen_(screen) {}
  // Runs the program on the command-line tail (code page 437, commandLineTail) and the same
  // arguments as the shell handed them (hostCommandLine), and returns the exit status: 0 after
  // "Completed..." or the usage line, 1 after the fatal-error handler. An argument that names an
  // existing host file as given is that file; any other goes through the DOS-form rules.
  int run(const std::string& commandTail, const std::string& hostLine);
  // The banner and the usage line, for a command line that holds an option Tailwipe does not
  // have; returns the exit status 2.
  int refuseOption();

 private:
  void printUsage();
  void filter(platform::BinaryFile& file);
  void reportFatal(int errorNumber);

  platform::TextScreen& screen_;
};

}  // namespace tailwipe
