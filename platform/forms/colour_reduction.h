// The "/NOHI" switch: a command line that holds it makes every high-intensity colour of the
// display settings its normal-intensity form, for screens that show bright colours badly.
#pragma once

#include <string_view>

namespace forms {

class Application;

// Whether "/NOHI" stands anywhere in the command line, in any case, also inside a longer word.
bool hasNoHiSwitch(std::string_view commandLine);

// Setting 15 := 0; then each of settings 0-6, 8-14 and 15-16 holding more than 7 loses 8.
// Setting 7 is left alone.
void applyColourReduction(Application& app);

}  // namespace forms
