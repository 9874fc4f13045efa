// The time of day, behind an interface that tests replace.
#pragma once

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with fraction.
  virtual double secondsSinceMidnight() const = 0;
  // A steady count of milliseconds for timing input (double-clicks, escape delays).
  virtual long long steadyMilliseconds() const = 0;
};

class SystemClock final : public Clock {
 public:
  double secondsSinceMidnight() const override;
  long long steadyMilliseconds() const override;
};

}  // namespace platform
