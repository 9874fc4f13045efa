#include "banner.h"

#include <string>

namespace platform {

void printBanner(TextScreen& screen, std::string_view program) {
  screen.printLine(std::string(program) + " v1.20 (Kestrel)               November 1, 1994");
  screen.printLine("Copyright (C) 1994 Kestrel Software.  All rights reserved.");
  screen.printLine();
}

}  // namespace platform
