#include "forms/terminal_palette.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(TerminalPalette, PcColoursInTerminalOrder) {
  // PC: 1 blue, 4 red, 6 brown, 14 yellow; ANSI: 4 blue, 1 red, 3 yellow, 11 bright yellow.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {2, 2},  {3, 6},   {4, 1},  {6, 3},
                                       {7, 7}, {8, 8}, {9, 12}, {14, 11}, {15, 15}};
  for (const auto& [pc, terminal] : cases) EXPECT_EQ(TerminalPalette::terminalColour(pc), terminal) << pc;
}

TEST(TerminalPalette, SixteenColoursGivePairsOnFirstUse) {
  TerminalPalette palette(16, 256);
  const TerminalPen white = palette.penFor(0x1F);  // bright white on blue
  EXPECT_TRUE(white.newPair);
  EXPECT_EQ(white.pair, 1);
  EXPECT_EQ(white.foreground, 15);
  EXPECT_EQ(white.background, 4);
  EXPECT_FALSE(white.bold);
  const TerminalPen again = palette.penFor(0x1F);
  EXPECT_FALSE(again.newPair);
  EXPECT_EQ(again.pair, 1);
  const TerminalPen brightBackground = palette.penFor(0xF1);
  EXPECT_EQ(brightBackground.pair, 2);
  EXPECT_EQ(brightBackground.background, 15);
}

// 256 colours: the entries of the colour cube and grey ramp nearest to the PC's palette, so a
// terminal's own (themed) first 16 are not used; 88 colours keep the 16-colour mapping.
TEST(TerminalPalette, ManyColoursShowThePcPalette) {
  const int want256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(TerminalPalette::nearest256(pc), want256[pc]) << pc;

  TerminalPalette indexed(256, 65536);
  const TerminalPen keyLetter = indexed.penFor(0x7F);  // bright white on light grey: an access key
  EXPECT_EQ(keyLetter.foreground, 231);
  EXPECT_EQ(keyLetter.background, 248);
  EXPECT_FALSE(keyLetter.bold);

  TerminalPalette direct(TerminalPalette::kDirectColours, 65536);
  const TerminalPen brown = direct.penFor(0x86);  // brown on dark grey
  EXPECT_EQ(brown.foreground, 0xAA5500);
  EXPECT_EQ(brown.background, 0x555555);
  EXPECT_EQ(direct.penFor(0x17).background, 0x0000AA);

  TerminalPalette eightyEight(88, 7744);
  EXPECT_EQ(eightyEight.penFor(0x7F).foreground, 15);
  EXPECT_EQ(eightyEight.penFor(0x7F).background, 7);
}

TEST(TerminalPalette, EightColoursShowBrightForegroundsBold) {
  TerminalPalette palette(8, 64);
  const TerminalPen yellow = palette.penFor(0x1E);  // yellow on blue: bold brown
  EXPECT_TRUE(yellow.bold);
  EXPECT_EQ(yellow.foreground, 3);
  EXPECT_EQ(yellow.background, 4);
  // A bright background has its normal form, so it shares the pair.
  const TerminalPen brightBlue = palette.penFor(0x9E);
  EXPECT_EQ(brightBlue.pair, yellow.pair);
  EXPECT_FALSE(brightBlue.newPair);
  EXPECT_FALSE(palette.penFor(0x17).bold);
}

TEST(TerminalPalette, WithoutColoursABackgroundIsReverseVideo) {
  TerminalPalette palette(0, 0);
  EXPECT_TRUE(palette.penFor(0x70).reverse);
  EXPECT_FALSE(palette.penFor(0x07).reverse);
  EXPECT_TRUE(palette.penFor(0x0F).bold);
  EXPECT_EQ(palette.penFor(0x1F).pair, 0);
}

TEST(TerminalPalette, ShortPairTableFallsBackToTheDefaultPair) {
  TerminalPalette palette(16, 3);  // pairs 1 and 2 only
  EXPECT_EQ(palette.penFor(0x07).pair, 1);
  EXPECT_EQ(palette.penFor(0x1F).pair, 2);
  const TerminalPen third = palette.penFor(0x70);
  EXPECT_EQ(third.pair, 0);
  EXPECT_FALSE(third.newPair);
  EXPECT_TRUE(third.reverse);
  EXPECT_EQ(palette.penFor(0x1F).pair, 2);  // pairs handed out stay
}

}  // namespace
}  // namespace forms
