// Tailwipe: turns every end-of-file marker byte of one file into a blank, in place.
#include <clocale>

#include "basic_text.h"
#include "process_signals.h"
#include "tailwipe_run.h"
#include "text_screen.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  platform::prepareProcessSignals();
  platform::TextScreen screen;
  tailwipe::TailwipeRun run(screen);
  return run.run(platform::commandLineTail(argc, argv));
}
