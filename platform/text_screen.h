// The plain text screen: lines printed in the terminal's encoding from code page 437 text.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

class TextScreen {
 public:
  // Prints to `out` (standard output by default); characters are converted from code page 437 to
  // UTF-8 when the locale's encoding is UTF-8, and to plain ASCII stand-ins otherwise.
  explicit TextScreen(std::FILE* out = stdout);
  // Prints the text and ends the line.
  void printLine(std::string_view cp437Text = {});
  // Prints the text without ending the line.
  void print(std::string_view cp437Text);
  // Moves the cursor to column 1 of the current row.
  void toColumnOne();
  // Sends everything printed so far to the terminal.
  void flush();

 private:
  std::FILE* out_;
  bool utf8_;
};

}  // namespace platform
