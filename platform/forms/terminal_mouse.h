// How a terminal's mouse reports become mouse events in screen cells.
//
// The adapter asks the terminal for xterm's SGR reports (mode 1006): "ESC [ < b ; x ; y M" for a
// press, a move or a wheel step and the same ending in "m" for a release, x and y counted from 1.
// Terminals that do not know that mode send the older form "ESC [ M" followed by three bytes
// (button, column and row, each plus 32), where a release does not tell the button. Every report
// is one event: nothing is joined into clicks or dropped because several reports came together,
// as the toolkit recognises double-clicks itself from the timing of presses.
//
// The adapter reads the prefix ("ESC [ <" or "ESC [ M") as a key sequence, calls begin() and then
// feeds the characters that follow one by one until the report is done. This class knows nothing
// of any screen library, so it is tested directly.
#pragma once

#include <optional>
#include <string_view>

#include "forms/display.h"
#include "forms/terminal_layout.h"

namespace forms {

class TerminalMouse {
 public:
  enum class Encoding { Sgr, Legacy };
  enum class Step { More, Done, Invalid };

  // Bytes that switch reporting of every press, release, move and wheel step on, SGR-encoded, and
  // every mouse mode off again.
  static constexpr std::string_view kReportingOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
  static constexpr std::string_view kReportingOff = "\x1b[?1003l\x1b[?1002l\x1b[?1006l\x1b[?1000l";
  // The prefixes the adapter reads as key sequences.
  static constexpr std::string_view kSgrPrefix = "\x1b[<";
  static constexpr std::string_view kLegacyPrefix = "\x1b[M";

  // Starts a report whose prefix has just been read.
  void begin(Encoding encoding);
  // Takes the next character of the report. Invalid: the character belongs to no report; the
  // report is dropped and the character is the caller's again.
  Step feed(char32_t ch);

  // The event of the report that feed() finished, in the screen cells of `layout`. nullopt when
  // the report concerns no screen cell (a press or move in the margins, a terminal too small to
  // show the screen) or no PC button (sideways wheel, buttons beyond the third). A release
  // outside the screen still ends a drag that began on it, at the nearest cell.
  std::optional<MouseInput> finish(const TerminalLayout& layout);

  // The button held since a press on the screen, 0 for none.
  int heldButton() const { return held_; }

 private:
  Encoding encoding_ = Encoding::Sgr;
  int values_[3] = {0, 0, 0};
  int count_ = 0;        // values read so far
  bool digits_ = false;  // the current SGR value has a digit
  bool release_ = false;
  bool done_ = false;
  int held_ = 0;
};

}  // namespace forms
