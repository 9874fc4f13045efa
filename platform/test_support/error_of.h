// The number of the run-time error a step ends with.
#pragma once

#include <functional>

#include "run_error.h"

namespace kestrel_test {

// The number of the platform::RunError that `step` throws, 0 when it throws none.
inline int errorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const platform::RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace kestrel_test
