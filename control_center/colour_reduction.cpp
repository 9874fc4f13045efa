#include "colour_reduction.h"

#include "application.h"
#include "basic_text.h"

namespace control_center {

bool hasNoHiSwitch(std::string_view commandLine) {
  return platform::upperCase(commandLine).find("/NOHI") != std::string::npos;
}

void applyColourReduction(forms::Application& app) {
  app.setDisplaySetting(forms::setting::Highlight, 0);
  for (int i = 0; i <= forms::setting::DisabledText; ++i) {
    if (i == forms::setting::NoColour) continue;
    const int value = app.displaySetting(i);
    if (value > 7) app.setDisplaySetting(i, value - 8);
  }
}

}  // namespace control_center
