/*
 * Finds the switch in the upper-cased command line and lowers the application's display settings
 * in place.
 */
#include "colour_reduction.h"

#include "application.h"
#include "basic_text.h"

namespace forms {

bool hasNoHiSwitch(std::string_view commandLine) {
  return platform::upperCase(commandLine).find("/NOHI") != std::string::npos;
}

void applyColourReduction(Application& app) {
  app.setDisplaySetting(setting::Highlight, 0);
  for (int i = 0; i <= setting::DisabledText; ++i) {
    if (i == setting::NoColour) continue;
    const int value = app.displaySetting(i);
    // Colour 12 becomes 4; the highlight, already 0, passes through unchanged.
    if (value > 7) app.setDisplaySetting(i, value - 8);
  }
}

}  // namespace forms
