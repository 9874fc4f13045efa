#include "process_signals.h"

#include <signal.h>

namespace platform {

namespace {

// The write that went past the limit fails with EFBIG once this returns.
void onFileSizeLimit(int) {}

}  // namespace

void prepareProcessSignals() {
  struct sigaction action {};
  action.sa_handler = onFileSizeLimit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

std::vector<int> endingSignals() {
  std::vector<int> signals{SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT,
                           SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGABRT, SIGSYS,  SIGTRAP};
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

}  // namespace platform
