#include "activity_counter.h"

#include <cmath>
#include <limits>

namespace hexcraft {

int32_t ActivityCounter::wholeSecond(const platform::Clock& clock) {
  const double s = std::floor(clock.secondsSinceMidnight());
  // A clock outside one day would be a fault of the clock; keep the value in range regardless.
  if (!(s >= 0.0)) return 0;
  if (s > 86400.0) return 86400;
  return static_cast<int32_t>(s);
}

void ActivityCounter::start() {
  count_ = 0;
  lastSecond_ = wholeSecond(*clock_);
}

void ActivityCounter::observe() {
  const int32_t now = wholeSecond(*clock_);
  if (now == lastSecond_) return;
  if (count_ < std::numeric_limits<int32_t>::max()) ++count_;
  lastSecond_ = now;
}

}  // namespace hexcraft
