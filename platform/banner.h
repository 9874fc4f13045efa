// The banner every program of the suite prints first on the plain text screen.
#pragma once

#include <string_view>

#include "text_screen.h"

namespace platform {

// Prints "<program> v1.20 (Kestrel)" (the version of suite_version.h) with the release date, the copyright notice and an empty line.
void printBanner(TextScreen& screen, std::string_view program);

}  // namespace platform
