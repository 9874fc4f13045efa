// The display adapter for a real terminal, through ncursesw.
//
// The 80 x 25 screen is shown centred in a larger terminal; a smaller terminal shows a request to
// enlarge it instead, and the screen comes back once it is large enough. Code page 437 characters
// are shown in their Unicode form on a UTF-8 terminal; otherwise lines, corners, shades and
// arrows come from the terminal's line-drawing set and the rest as ASCII stand-ins (bytes of data
// without a glyph as "."). The PC's 16 colours come from the PC's palette on a terminal with 256
// or direct colours (see TerminalPalette), are the terminal's own first 16 on a 16- or 88-colour
// terminal; with 8 colours bright foregrounds become bold; on every depth a pair too faint to read
// gets a nearer foreground. Where underline and colour do not go together (the Linux console),
// access letters get a colour of their own. present() sends only the cells that changed.
//
// Keys arrive as PC key strokes (see display.h), Alt+key from the Esc prefix that terminals send
// (xterm is asked for it while the screen is shown), from Esc pressed shortly before the letter
// (see EscapePrefix: a lone Esc is reported once that delay is over) or from the 8-bit character of
// a terminal that sends Alt that way. Ctrl+C ends the program like SIGINT. Mouse presses,
// releases, moves and the wheel are reported in screen cells, one event for every report of the
// terminal however fast they come (see TerminalMouse), as the toolkit recognises double-clicks
// itself; only wheel reports of one step that arrive together (alacritty sends two a notch) are
// one event.
//
// Before the forms screen comes, the terminal is asked which of the modes it changes were set
// (see TerminalModes); they are given back as it answered, whenever the forms screen goes.
//
// The forms screen is the terminal's alternate screen, so the plain text screen keeps what was
// printed on it before; suspend() brings that back. A terminal without an alternate screen (the
// Linux console) has the forms screen drawn over the plain one: there suspend() clears it and
// has what the program printed before written again (`reprintPlainScreen`). The terminal is
// given back in its normal state however the program ends (see TerminalGuard).
#pragma once

#include <functional>
#include <memory>

#include "forms/display.h"

namespace forms {

class NcursesDisplay : public Display {
 public:
  // Takes over the terminal on standard input and output. Throws platform::RunError (device
  // unavailable) when they are no terminal or the terminal type is unknown.
  // `reprintPlainScreen` writes the plain text screen's lines again (see above); none: the
  // screen is only cleared.
  explicit NcursesDisplay(std::function<void()> reprintPlainScreen = {});
  ~NcursesDisplay() override;
  NcursesDisplay(const NcursesDisplay&) = delete;
  NcursesDisplay& operator=(const NcursesDisplay&) = delete;

  void present(const ScreenImage& image) override;
  std::optional<InputEvent> waitInput(std::chrono::milliseconds timeout) override;
  void suspend() override;
  void resume() override;
  bool suspended() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace forms
