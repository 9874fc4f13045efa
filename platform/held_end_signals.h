// The signals that end the program held back while a file is written, so that a copy is either
// dropped or finished before the program ends.
#pragma once

#include <signal.h>

namespace platform {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and the other signals that end the program (not the
// faults, which cannot wait) wait while the object lives; they act when it ends.
class HeldEndSignals {
 public:
  HeldEndSignals();
  ~HeldEndSignals();
  HeldEndSignals(const HeldEndSignals&) = delete;
  HeldEndSignals& operator=(const HeldEndSignals&) = delete;

  // Has one of them arrived (one that was not held back before)?
  bool arrived() const;

 private:
  sigset_t held_{};
  sigset_t previous_{};
};

}  // namespace platform
