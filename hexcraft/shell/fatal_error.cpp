/*
 * Delegates the fatal-error output and leaves exiting to the caller.
 */
#include "fatal_error.h"

#include "fatal_error_report.h"
#include "program_texts.h"

namespace hexcraft {

int FatalErrorHandler::report(int errorNumber) noexcept {
  // An exception escaping this call would end in std::terminate.
  forms::reportFatalError(*display_, *screen_, kProgramName, errorNumber);
  return kFatalExitStatus;
}

}  // namespace hexcraft
