#include "display_settings.h"

#include <array>

#include "run_error.h"

namespace forms {

namespace {
// Bright frames on blue, black on grey menus and buttons on cyan: the toolkit's own scheme.
constexpr std::array<int, setting::Count> kDefaults = {
    1,   // desktop: blue
    0,   // menu text: black
    7,   // menu background: light grey
    15,  // highlighted menu text: bright white
    0,   // highlighted menu background: black
    15,  // active title text: bright white
    1,   // active title background: blue
    0,   // no colour
    7,   // inactive title text: light grey
    8,   // inactive title background: dark grey
    15,  // window borders: bright white
    0,   // button text: black
    3,   // button background: cyan
    15,  // selection text: bright white
    1,   // selection background: blue
    12,  // highlight: light red
    8,   // disabled text: dark grey
};
}  // namespace

DisplaySettings::DisplaySettings() : values_(kDefaults.begin(), kDefaults.end()) {}

int DisplaySettings::defaultValue(int index) {
  if (index < 0 || index >= setting::Count) return 0;
  return kDefaults[static_cast<std::size_t>(index)];
}

int DisplaySettings::get(int index) const {
  if (index < 0) throw platform::RunError(platform::kIllegalFunctionCall);
  auto i = static_cast<std::size_t>(index);
  return i < values_.size() ? values_[i] : 0;
}

void DisplaySettings::set(int index, int value) {
  if (index < 0) throw platform::RunError(platform::kIllegalFunctionCall);
  auto i = static_cast<std::size_t>(index);
  if (i >= values_.size()) values_.resize(i + 1, 0);
  values_[i] = value;
}

}  // namespace forms
