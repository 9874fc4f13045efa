// Hexcraft: hex editor, archive directory viewer and file date and time editor behind one menu.
#include <clocale>
#include <memory>

#include "basic_text.h"
#include "clock.h"
#include "deferred_display.h"
#include "hexcraft_app.h"
#include "ncurses_display.h"
#include "text_screen.h"

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "");
  platform::TextScreen textScreen;
  platform::SystemClock clock;
  // The terminal is taken over when the forms screen is first drawn, after the banner; where it
  // has no alternate screen, the banner is printed again when the forms screen goes.
  forms::DeferredDisplay display(
      [&textScreen] { return std::make_unique<forms::NcursesDisplay>([&textScreen] { textScreen.reprint(); }); });
  return hexcraft::runHexcraft(display, clock, platform::commandLineTail(argc, argv), textScreen);
}
