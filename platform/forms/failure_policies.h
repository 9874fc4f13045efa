// The ways a program deals with a run-time error (platform::RunError), one helper each, used
// where a procedure's rule says which applies:
//
//   failFatal(step)         the error goes on to the program's fatal-error handler (rethrown);
//   skipOnError(step)       the failing step has no effect and the handler carries on;
//   skipUnlessOutOfMemory(step)
//                           the same, except that a memory shortage goes on as failFatal's does;
//   reportOnError(app, title, step)
//                           a message box "Error #" + n + ", " + the standard message text,
//                           OK only, with the given title; then the handler carries on;
//   caughtHere(step)        the error is given back, for the handler to deal with it itself (a
//                           box of its own, a focus put back, an early return).
//
// skipOnError and reportOnError return true when the step ran through, caughtHere the error that
// ended the step (nothing when it ran through). A memory shortage (std::bad_alloc) counts as
// run-time error 7 in all of them. Other exceptions pass through untouched: they are faults of
// the program, not run-time errors.
#pragma once

#include <new>
#include <optional>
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
std::optional<platform::RunError> caughtHere(Step&& step) {
  try {
    failFatal(step);
    return std::nullopt;
  } catch (const platform::RunError& e) {
    return e;
  }
}

template <class Step>
bool skipOnError(Step&& step) {
  return !caughtHere(step);
}

template <class Step>
void skipUnlessOutOfMemory(Step&& step) {
  if (const auto error = caughtHere(step); error && error->number() == platform::kOutOfMemory) throw *error;
}

template <class Step>
bool reportOnError(Application& app, std::string_view title, Step&& step) {
  const auto error = caughtHere(step);
  if (error) app.messageBox(errorBoxText(*error), 0, title);
  return !error;
}

}  // namespace forms
