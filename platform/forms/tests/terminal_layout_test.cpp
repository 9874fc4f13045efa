#include "forms/terminal_layout.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(TerminalLayout, ExactSizeHasNoMargins) {
  const TerminalLayout layout(25, 80);
  ASSERT_TRUE(layout.fits());
  EXPECT_EQ(layout.toScreen(0, 0), (ScreenCell{0, 0}));
  EXPECT_EQ(layout.toScreen(24, 79), (ScreenCell{24, 79}));
  EXPECT_EQ(layout.toScreen(25, 0), std::nullopt);
}

TEST(TerminalLayout, LargerTerminalCentresTheScreen) {
  const TerminalLayout layout(30, 100);
  ASSERT_TRUE(layout.fits());
  EXPECT_EQ(layout.top(), 2);
  EXPECT_EQ(layout.left(), 10);
  EXPECT_EQ(layout.toScreen(2, 10), (ScreenCell{0, 0}));
  EXPECT_EQ(layout.toScreen(26, 89), (ScreenCell{24, 79}));
  EXPECT_EQ(layout.toScreen(1, 10), std::nullopt);
  EXPECT_EQ(layout.toScreen(2, 9), std::nullopt);
  EXPECT_EQ(layout.toScreen(27, 50), std::nullopt);
  EXPECT_EQ(layout.toScreen(10, 90), std::nullopt);
  // Margins give the nearest cell when asked to.
  EXPECT_EQ(layout.toScreenClamped(0, 0), (ScreenCell{0, 0}));
  EXPECT_EQ(layout.toScreenClamped(29, 99), (ScreenCell{24, 79}));
  EXPECT_EQ(layout.toScreenClamped(12, 95), (ScreenCell{10, 79}));
  // An odd margin puts the extra cell after the screen.
  EXPECT_EQ(TerminalLayout(26, 81).top(), 0);
  EXPECT_EQ(TerminalLayout(27, 83).left(), 1);
}

TEST(TerminalLayout, SmallerTerminalAsksToBeEnlarged) {
  for (const auto& [rows, cols] : {std::pair{20, 70}, std::pair{25, 79}, std::pair{24, 80}}) {
    const TerminalLayout layout(rows, cols);
    EXPECT_FALSE(layout.fits());
    EXPECT_EQ(layout.toScreen(0, 0), std::nullopt);
    EXPECT_EQ(layout.toScreenClamped(0, 0), std::nullopt);
  }
  EXPECT_EQ(TerminalLayout(20, 70).enlargeMessage(),
            std::vector<std::string>{"Please enlarge the terminal to at least 80 x 25 (now 70 x 20)"});
}

TEST(TerminalLayout, EnlargeMessageWrapsInANarrowTerminal) {
  for (int cols : {1, 5, 20, 40}) {
    const auto lines = TerminalLayout(10, cols).enlargeMessage();
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(cols)) << line;
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    std::string want = "Please enlarge the terminal to at least 80 x 25 (now " + std::to_string(cols) + " x 10)";
    std::erase(want, ' ');
    EXPECT_EQ(joined.size() - static_cast<std::size_t>(std::count(joined.begin(), joined.end(), ' ')), want.size());
    std::erase(joined, ' ');
    EXPECT_EQ(joined, want) << cols;
  }
  // Lines break between words, and the sizes stay whole where they fit.
  const std::pair<int, std::vector<std::string>> cases[] = {
      {60, {"Please enlarge the terminal to at least 80 x 25", "(now 60 x 20)"}},
      {50, {"Please enlarge the terminal to at least 80 x 25", "(now 50 x 20)"}},
      {46, {"Please enlarge the terminal to at least", "80 x 25 (now 46 x 20)"}},
      {20, {"Please enlarge the", "terminal to at least", "80 x 25", "(now 20 x 20)"}},
      {10, {"Please", "enlarge", "the", "terminal", "to at", "least", "80 x 25", "(now 10 x", "20)"}},
  };
  for (const auto& [cols, want] : cases) EXPECT_EQ(TerminalLayout(20, cols).enlargeMessage(), want) << cols;
}

}  // namespace
}  // namespace forms
