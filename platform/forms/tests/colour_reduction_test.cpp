// The "/NOHI" switch: where it is found and what it does to the display settings.
#include "colour_reduction.h"

#include <gtest/gtest.h>

#include "application.h"
#include "fake_clock.h"
#include "headless_display.h"

namespace forms {
namespace {

// The switch is a plain substring, compared without regard to case. It needs no blanks around it,
// so "A/NoHiB" counts, but a blank inside it or a backslash in place of the slash does not.
TEST(NoHiSwitch, FoundAnywhereInAnyCase) {
  const struct {
    const char* commandLine;
    bool found;
  } cases[] = {
      {"/NOHI", true}, {"/nohi", true},   {"A/NoHiB", true}, {"X /NOHI Y", true}, {"", false},
      {"NOHI", false}, {"/NOH I", false}, {"/ NOHI", false}, {"\\NOHI", false},
  };
  for (const auto& c : cases) EXPECT_EQ(hasNoHiSwitch(c.commandLine), c.found) << c.commandLine;
}

// Colours from 8 to 15 drop by 8, so 15 becomes 7 and 8 becomes 0, while colours below 8 stay.
// Setting 7 keeps its 12, which would otherwise become 4.
TEST(NoHiSwitch, BrightColoursLoseTheirIntensityAndSettingSevenIsLeftAlone) {
  HeadlessDisplay display;
  testing::FakeClock clock;
  Application app(display, clock);
  const struct {
    int index, before, after;
  } cases[] = {
      {0, 15, 7},  {1, 8, 0},  {2, 7, 7},   {3, 0, 0},   {6, 9, 1},
      {7, 12, 12}, {8, 14, 6}, {14, 10, 2}, {15, 15, 0}, {16, 11, 3},
  };
  for (const auto& c : cases) app.setDisplaySetting(c.index, c.before);
  applyColourReduction(app);
  for (const auto& c : cases) EXPECT_EQ(app.displaySetting(c.index), c.after) << "setting " << c.index;
}

}  // namespace
}  // namespace forms
