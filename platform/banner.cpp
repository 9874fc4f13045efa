#include "banner.h"

#include <string>

#include "suite_version.h"

namespace platform {

void printBanner(TextScreen& screen, std::string_view program) {
  screen.printLine(std::string(program) + " " KESTREL_SHOWN_VERSION " (Kestrel)               November 1, 1994");
  screen.printLine(KESTREL_COPYRIGHT);
  screen.printLine();
}

}  // namespace platform
