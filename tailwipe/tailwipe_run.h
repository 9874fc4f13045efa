// One run of Tailwipe: banner, file name, the block-by-block pass with its progress bar, and
// the fatal-error handler.
#pragma once

#include <string>

#include "binary_file.h"
#include "text_screen.h"

namespace tailwipe {

class TailwipeRun {
 public:
  explicit TailwipeRun(platform::TextScreen& screen) : screen_(screen) {}
  // Runs the program on the command-line tail (code page 437, commandLineTail) and the same
  // arguments as the shell handed them (hostCommandLine), and returns the exit status: 0 after
  // "Completed..." or the usage line, 1 after the fatal-error handler. An argument that names an
  // existing host file as given is that file; any other goes through the DOS-form rules.
  int run(const std::string& commandTail, const std::string& hostLine);

 private:
  void filter(platform::BinaryFile& file);
  void reportFatal(int errorNumber);

  platform::TextScreen& screen_;
};

}  // namespace tailwipe
