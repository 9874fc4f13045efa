// Gives the terminal back in its normal state whatever way the program ends.
//
// While the forms screen is on the terminal (active), the terminal is in raw mode, on the
// alternate screen, with the cursor hidden, mouse reporting on and xterm sending Alt as Esc. The
// guard keeps the terminal settings from before and the bytes that undo the rest, and puts both
// back:
// - when the program is ended by a signal (Ctrl+C, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM ...:
//   every signal of platform::endingSignals()) or crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
//   SIGABRT); the signal then takes its former course, so the program still ends the way it
//   would have, with the same status;
// - when the program calls exit() with the forms screen still shown.
// Ctrl+Z (SIGTSTP) and SIGCONT are turned into requests that the display adapter carries out the
// next time it waits for input, as it can only hide and show its screen from there; a window size
// change wakes it too.
//
// Signals reach a process as a whole, so only one guard can be installed at a time.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace forms {

class TerminalGuard {
 public:
  // Takes `saved` as the settings to give back to terminal `ttyFd` (in and out) and installs the
  // signal handlers. Signals that the program ignores stay ignored.
  TerminalGuard(int ttyFd, const termios& saved);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // The bytes that leave the alternate screen, show the cursor, and give the mouse modes and
  // xterm's way of sending Alt back as they were.
  void setResetSequence(std::string_view bytes);
  // Whether the forms screen is on the terminal, so that an abnormal end must restore it.
  void setActive(bool active);
  bool active() const;

  // Passes window size changes on to the handler that was installed before (the screen library's)
  // and wakes the adapter. Called once the screen library has installed its own.
  void chainResizeSignal();

  // Readable when a signal asks the adapter to act; drainWake() empties it.
  int wakeFd() const;
  void drainWake() const;
  // Takes (and clears) a pending Ctrl+Z, or a pending request to redraw (after SIGCONT).
  bool takeStopRequest();
  bool takeRedrawRequest();

  // Stops the process as Ctrl+Z does and returns once it is continued. The caller gives the
  // terminal back first.
  void stopProcess();

  // Writes the reset bytes and puts the saved settings back, now.
  void restore() const;
};

}  // namespace forms
