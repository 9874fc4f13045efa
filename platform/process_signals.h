// The signal set-up that every program of the suite starts with, and the one
// list of the signals that end a program.
#pragma once

#include <vector>

namespace platform {

// Called first by every program's main. A write past the file-size limit
// (ulimit -f) then fails with EFBIG, a run-time error 61 "Disk full" that takes
// the program's usual error path, instead of SIGXFSZ ending the program.
// SIGXFSZ is caught by a handler that does nothing rather than set to be
// ignored, so that the programs the suite starts (the command shell, the tools)
// begin with its default action again, as an ignored signal would stay ignored
// across exec.
void prepareProcessSignals();

// Every signal whose default action ends the process and that a program can
// catch: the terminal signals (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE), the
// user, timer and resource signals (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT), the faults (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) and the real-time signals. SIGKILL
// cannot be caught; SIGXFSZ is not among them, as prepareProcessSignals keeps
// it from ending the program. A program that has changed the terminal gives it
// back on each of these.
std::vector<int> endingSignals();

}  // namespace platform
