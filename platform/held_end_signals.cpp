#include "held_end_signals.h"

#include "process_signals.h"

namespace platform {

namespace {

bool isFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT || sig == SIGSYS ||
         sig == SIGTRAP;
}

}  // namespace

HeldEndSignals::HeldEndSignals() {
  sigemptyset(&held_);
  for (int sig : endingSignals())
    if (!isFault(sig)) sigaddset(&held_, sig);
  ::sigprocmask(SIG_BLOCK, &held_, &previous_);
}

HeldEndSignals::~HeldEndSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool HeldEndSignals::arrived() const {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return false;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&held_, sig) == 1 && sigismember(&pending, sig) == 1 && sigismember(&previous_, sig) != 1)
      return true;
  return false;
}

}  // namespace platform
