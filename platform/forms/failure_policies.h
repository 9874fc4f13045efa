// The three ways a program deals with a run-time error (platform::RunError), one helper each,
// used where a procedure's rule says which applies:
//
//   failFatal(step)         the error goes on to the program's fatal-error handler (rethrown);
//   skipOnError(step)       the failing step has no effect and the handler carries on;
//   reportOnError(app, title, step)
//                           a message box "Error #" + n + ", " + the standard message text,
//                           OK only, with the given title; then the handler carries on.
//
// skipOnError and reportOnError return true when the step ran through. A memory shortage
// (std::bad_alloc) counts as run-time error 7 in all three. Other exceptions pass through
// untouched: they are faults of the program, not run-time errors.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "application.h"
#include "run_error.h"

namespace forms {

// The text of the local error box for a run-time error.
inline std::string errorBoxText(const platform::RunError& e) {
  return "Error #" + std::to_string(e.number()) + ", " + platform::errorText(e.number());
}

template <class Step>
void failFatal(Step&& step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    throw platform::RunError(platform::kOutOfMemory);
  }
}

template <class Step>
bool skipOnError(Step&& step) {
  try {
    failFatal(step);
    return true;
  } catch (const platform::RunError&) {
    return false;
  }
}

template <class Step>
bool reportOnError(Application& app, std::string_view title, Step&& step) {
  try {
    failFatal(step);
    return true;
  } catch (const platform::RunError& e) {
    app.messageBox(errorBoxText(e), 0, title);
    return false;
  }
}

}  // namespace forms
