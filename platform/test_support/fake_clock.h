// A clock the test moves by hand.
#pragma once

#include "clock.h"

namespace forms::testing {

class FakeClock final : public platform::Clock {
 public:
  double secondsSinceMidnight() const override { return static_cast<double>(ms_) / 1000.0; }
  long long steadyMilliseconds() const override { return ms_; }
  void advance(long long ms) { ms_ += ms; }

 private:
  long long ms_ = 1'000'000;
};

}  // namespace forms::testing
