// One run of Tailwipe: banner, file name, the block-by-block pass with its progress bar, and
// the fatal-error handler.
#pragma once

#include <string>

#include "text_screen.h"

namespace tailwipe {

class TailwipeRun {
 public:
  explicit TailwipeRun(platform::TextScreen& screen) : screen_(screen) {}
  // Runs the program on the command-line tail as typed and returns the exit status: 0 after
  // "Completed..." or the usage line, 1 after the fatal-error handler.
  int run(const std::string& commandTail);

 private:
  void filter(const std::string& typedName, const std::string& fileName);
  void reportFatal(int errorNumber);

  platform::TextScreen& screen_;
};

}  // namespace tailwipe
