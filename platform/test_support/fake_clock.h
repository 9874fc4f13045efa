// A clock the test moves by hand: it starts at 1000 seconds after midnight.
#pragma once

#include <cmath>

#include "clock.h"

namespace forms::testing {

class FakeClock final : public platform::Clock {
 public:
  double secondsSinceMidnight() const override { return static_cast<double>(ms_) / 1000.0; }
  long long steadyMilliseconds() const override { return ms_; }
  void advance(long long ms) { ms_ += ms; }
  // Sets the time of day, to the millisecond.
  void setSeconds(double seconds) { ms_ = std::llround(seconds * 1000.0); }

 private:
  long long ms_ = 1'000'000;
};

}  // namespace forms::testing
