// What every toolkit test needs: a headless display, a fake clock and an application on them.
#pragma once

#include "application.h"
#include "fake_clock.h"
#include "headless_display.h"

namespace forms::testing {

struct Harness {
  // The application reaches files through `fileSystem` (none: it has no files).
  explicit Harness(FileSystem* fileSystem = nullptr) : app(display, clock, fileSystem) {}

  HeadlessDisplay display;
  FakeClock clock;
  Application app;

  // Runs the loop until the queued input is used up.
  void run() {
    do app.dispatch();
    while (display.pending() > 0);
  }
  // Queues a key and runs it.
  void press(int keyCode, int shift = 0, int charCode = 0) {
    display.key(keyCode, shift, charCode);
    run();
  }
};

}  // namespace forms::testing
