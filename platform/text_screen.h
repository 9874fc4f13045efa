// The plain text screen: lines printed in the terminal's encoding from code page 437 text.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class TextScreen {
 public:
  // Prints to `out` (standard output by default); characters are converted from code page 437 to
  // UTF-8 when the locale's encoding is UTF-8, and to plain ASCII stand-ins otherwise.
  // The locale is taken from the environment (setlocale(LC_CTYPE, "")) and its codeset read
  // with nl_langinfo(CODESET).
  explicit TextScreen(std::FILE* out = stdout);
  // Prints to `out` in UTF-8 when `utf8` is true, in ASCII stand-ins (see cp437ToAscii) otherwise.
  TextScreen(std::FILE* out, bool utf8);
  // Prints the text and ends the line.
  void printLine(std::string_view cp437Text = {});
  // Prints the text without ending the line.
  void print(std::string_view cp437Text);
  // Prints an error's line and ends it: on the plain text screen, or where errors are sent (see
  // sendErrorsTo), after what was printed before.
  void printErrorLine(std::string_view cp437Text = {});
  // From now on errors go to `errors` (standard error where standard output is no terminal, so
  // that the user sees them); none: to the plain text screen.
  void sendErrorsTo(std::FILE* errors) noexcept { errors_ = errors; }
  // Prints text that comes from outside the program (a file name as typed or as the host spells
  // it) with every byte as its character, tab, line feed and carriage return too: nothing in it
  // moves the cursor or reaches the terminal as a control.
  void printLiterally(std::string_view cp437Text);
  // Moves the cursor to column 1 of the current row.
  void toColumnOne();
  // Sends everything printed so far to the terminal.
  void flush();
  // Whether output is converted to UTF-8.
  bool utf8() const noexcept { return utf8_; }
  // The bytes that printing `cp437Text` sends: tab, line feed and carriage return pass as they
  // are, every other byte as its character in the terminal's encoding.
  std::string encode(std::string_view cp437Text) const;

  // From now on what is printed is also kept for reprint(); only the full-screen programs ask
  // for it, so a long report of a plain program costs no copy.
  void keepForReprint() noexcept { keep_ = true; }
  // What was printed since keepForReprint(), as sent (only the last lines of a long run are kept).
  const std::string& printed() const noexcept { return printed_; }
  // Prints again what was printed so far and flushes: a full-screen program on a terminal
  // without an alternate screen has drawn over it.
  void reprint();

 private:
  void send(std::string_view bytes);
  std::FILE* out_;
  std::FILE* errors_ = nullptr;
  bool utf8_;
  bool keep_ = false;
  std::string printed_;
};

}  // namespace platform
