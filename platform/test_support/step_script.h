// The steps of a scripted program run, one at each turn of the program's idle loop: a test sets
// `steps`, hands turn() to the program as its idle yield and reads `turns` afterwards.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace kestrel_test {

struct StepScript {
  std::vector<std::function<void()>> steps;
  // The turns of the idle loop so far.
  int turns = 0;

  // One turn of the idle loop: counted, and the next step run if one is left.
  void turn() {
    ++turns;
    runNext();
  }
  // Runs the next step, if one is left.
  void runNext() {
    if (next_ < steps.size()) steps[next_++]();
  }

 private:
  std::size_t next_ = 0;
};

}  // namespace kestrel_test
