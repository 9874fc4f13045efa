// The program-wide fatal-error handler: a run-time error that no form handled ends Hexcraft
// with the error on the plain text screen.
#pragma once

#include "display.h"
#include "text_screen.h"

namespace hexcraft {

// The exit status of a run that a fatal error ended.
inline constexpr int kFatalExitStatus = 1;

class FatalErrorHandler {
 public:
  FatalErrorHandler(forms::Display& display, platform::TextScreen& screen) : display_(&display), screen_(&screen) {}

  // Hides the forms screen, prints an empty line, "Hexcraft Fatal Error!  Terminating
  // Execution..." and "Error #n: text"; returns the exit status for the program to end with.
  int report(int errorNumber) noexcept;

 private:
  forms::Display* display_;
  platform::TextScreen* screen_;
};

}  // namespace hexcraft
