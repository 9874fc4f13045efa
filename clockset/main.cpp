// Clockset: sets the date and/or time stamp of every file matching a file spec (a path with wildcards).
#include <clocale>

#include "basic_text.h"
#include "clockset_run.h"
#include "process_signals.h"
#include "text_screen.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  platform::prepareProcessSignals();
  platform::TextScreen screen;
  clockset::ClocksetRun run(screen);
  return run.run(platform::commandLineTail(argc, argv));
}
