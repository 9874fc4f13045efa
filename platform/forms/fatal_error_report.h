// The closing words of a forms program that a run-time error ended: the forms screen makes way
// for the plain text screen, which shows the error.
#pragma once

#include <string_view>

#include "display.h"
#include "text_screen.h"

namespace forms {

// Hides the forms screen unless it is hidden already, then prints an empty line,
// "<program> Fatal Error!  Terminating Execution..." and "Error #n: <standard message text>"
// as error lines (where the screen sends errors).
// Nothing escapes: a screen that cannot be hidden or printed on leaves nothing better to do
// than to end.
void reportFatalError(Display& display, platform::TextScreen& screen, std::string_view program,
                      int errorNumber) noexcept;

}  // namespace forms
