// A command shell for tests: it counts its runs, does `action` in each (when set) and then fails
// with `error` (when not 0), as a shell that cannot be started does.
#pragma once

#include <functional>

#include "command_shell.h"
#include "run_error.h"

namespace kestrel_test {

class FakeShell final : public platform::CommandShell {
 public:
  void run() override {
    ++runs;
    if (action) action();
    if (error != 0) throw platform::RunError(error);
  }
  std::function<void()> action;
  int runs = 0;
  int error = 0;
};

}  // namespace kestrel_test
