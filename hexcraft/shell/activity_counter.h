// How long Hexcraft was seen active: the number of changes of the whole second of the time of
// day that the idle loop noticed. Time spent inside one event handler (a long copy, a modal box)
// therefore adds at most one, and passing midnight counts like any other change.
#pragma once

#include <cstdint>

#include "clock.h"

namespace hexcraft {

class ActivityCounter {
 public:
  explicit ActivityCounter(const platform::Clock& clock) : clock_(&clock) {}

  // count := 0, last second := the current whole second.
  void start();
  // Counts one when the whole second differs from the last one seen.
  void observe();
  int32_t count() const { return count_; }
  int32_t lastSecond() const { return lastSecond_; }

  // The seconds since midnight with the fraction dropped.
  static int32_t wholeSecond(const platform::Clock& clock);

 private:
  const platform::Clock* clock_;
  int32_t count_ = 0;
  int32_t lastSecond_ = 0;
};

}  // namespace hexcraft
