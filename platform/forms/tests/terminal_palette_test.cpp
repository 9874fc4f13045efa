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
  EXPECT_EQ(eightyEight.penFor(0x1F).foreground, 15);
  EXPECT_EQ(eightyEight.penFor(0x1F).background, 4);
}

// The model of the terminal the contrast is reckoned on: xterm's default palette.
TEST(TerminalPalette, XtermPaletteAndContrast) {
  const struct {
    int colour, colours, rgb;
  } cases[] = {
      {7, 16, 0xE5E5E5},
      {8, 8, 0x7F7F7F},
      {12, 256, 0x5C5CFF},
      {15, 88, 0xFFFFFF},
      {16, 88, 0x000000},
      {79, 88, 0xFFFFFF},
      {80, 88, 0x2E2E2E},
      {87, 88, 0xE7E7E7},
      {21, 88, 0x008B8B},
      {231, 256, 0xFFFFFF},
      {232, 256, 0x080808},
      {248, 256, 0xA8A8A8},
      {0x123456, TerminalPalette::kDirectColours, 0x123456},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalPalette::xtermRgb(c.colour, c.colours), c.rgb) << c.colour;
  // Every entry, as xterm sets its colours up: the sixteen of its resources (color0 to color15),
  // then on 256 colours the 6x6x6 cube of 256colres.pl (level n is 55 + 40 n, and 0) and its 24
  // greys (8 + 10 n), on 88 colours the 4x4x4 cube of 88colres.pl and its 8 greys.
  constexpr int kXterm16[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  const auto rgb = [](int r, int g, int b) { return r << 16 | g << 8 | b; };
  for (const int colours : {8, 16, 88, 256})
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(TerminalPalette::xtermRgb(i, colours), kXterm16[i]) << i << " of " << colours;
  const auto level256 = [](int n) { return n == 0 ? 0 : 55 + 40 * n; };
  for (int i = 16; i < 232; ++i) {
    const int n = i - 16;
    EXPECT_EQ(TerminalPalette::xtermRgb(i, 256), rgb(level256(n / 36), level256(n / 6 % 6), level256(n % 6))) << i;
  }
  for (int i = 232; i < 256; ++i) {
    const int grey = 8 + 10 * (i - 232);
    EXPECT_EQ(TerminalPalette::xtermRgb(i, 256), rgb(grey, grey, grey)) << i;
  }
  constexpr int kLevel88[4] = {0x00, 0x8B, 0xCD, 0xFF};
  constexpr int kGrey88[8] = {0x2E, 0x5C, 0x73, 0x8B, 0xA2, 0xB9, 0xD0, 0xE7};
  for (int i = 16; i < 80; ++i) {
    const int n = i - 16;
    EXPECT_EQ(TerminalPalette::xtermRgb(i, 88), rgb(kLevel88[n / 16], kLevel88[n / 4 % 4], kLevel88[n % 4])) << i;
  }
  for (int i = 80; i < 88; ++i)
    EXPECT_EQ(TerminalPalette::xtermRgb(i, 88), rgb(kGrey88[i - 80], kGrey88[i - 80], kGrey88[i - 80])) << i;
  EXPECT_NEAR(TerminalPalette::contrast(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(TerminalPalette::contrast(0xE5E5E5, 0xFFFFFF), 1.26, 0.005);  // xterm's bright white on grey
  EXPECT_NEAR(TerminalPalette::contrast(0xFFFFFF, 0xAAAAAA), 2.32, 0.005);  // the PC's
  EXPECT_NEAR(TerminalPalette::contrastNeeded(15, 7), 2.3, 1e-9);
  EXPECT_NEAR(TerminalPalette::contrastNeeded(6, 7), 2.255, 0.001);  // brown on grey: less on the PC
  EXPECT_NEAR(TerminalPalette::contrastNeeded(7, 7), 1.0, 1e-9);
  EXPECT_NEAR(TerminalPalette::contrastNeeded(15, 1), 2.3, 1e-9);  // more than 2.3 on the PC
}

// Every PC attribute the forms may draw (text, access letters, borders, focus marks, selected
// lines, disabled captions are all some foreground on some background) keeps at least
// min(2.3, the PC's contrast of the pair) on 8, 16 and 88 colours, reckoned on xterm's palette
// with bold counting as bright on 8 colours. Direct colours are the PC's palette itself, 256
// colours the nearest entries of the cube and grey ramp, whose steps lose a little of some pairs'
// contrast (62 pairs; brown on grey the most, 1.98:1 against 2.25:1).
TEST(TerminalPalette, EveryPairReadsOnEveryDepth) {
  for (const int depth : {8, 16, 88, 256, TerminalPalette::kDirectColours}) {
    TerminalPalette palette(depth, 1 << 16);
    for (int attr = 0; attr < 256; ++attr) {
      const int fg = attr & 15, bg = attr >> 4;
      const TerminalPen pen = palette.penFor(static_cast<uint8_t>(attr));
      ASSERT_GT(pen.pair, 0) << depth;
      const int shownFore = pen.foreground + (depth < 16 && pen.bold ? 8 : 0);
      const double got = TerminalPalette::contrast(TerminalPalette::xtermRgb(shownFore, depth),
                                                   TerminalPalette::xtermRgb(pen.background, depth));
      const double needed = TerminalPalette::contrastNeeded(fg, bg) * (depth == 256 ? 0.87 : 1.0);
      EXPECT_GE(got + 1e-9, needed) << "depth " << depth << ", PC colour " << fg << " on " << bg << ": terminal colour "
                                    << shownFore << " on " << pen.background;
      if (depth == 8) {
        // A terminal of 8 colours has no others: the bright ones are its bold.
        EXPECT_LT(pen.foreground, 8) << attr;
        EXPECT_LT(pen.background, 8) << attr;
      } else {
        EXPECT_FALSE(pen.bold) << "depth " << depth << ", attribute " << attr << ": a bright colour of its own";
      }
      if (depth == 256) {
        EXPECT_EQ(pen.foreground, TerminalPalette::nearest256(fg)) << attr;
        EXPECT_EQ(pen.background, TerminalPalette::nearest256(bg)) << attr;
      }
      if (depth == TerminalPalette::kDirectColours) {
        EXPECT_EQ(pen.foreground, TerminalPalette::pcRgb(fg)) << attr;
        EXPECT_EQ(pen.background, TerminalPalette::pcRgb(bg)) << attr;
      }
    }
  }
  // The faults once seen: bright white on light grey (access letters on the menu bar) is no
  // longer bold grey on grey with 8 colours, nor white on #E5E5E5 with 16.
  TerminalPalette eight(8, 64);
  const TerminalPen key8 = eight.penFor(0x7F);
  EXPECT_FALSE(key8.foreground == 7 && key8.bold);
  TerminalPalette sixteen(16, 256);
  EXPECT_NE(sixteen.penFor(0x7F).foreground, 15);
  EXPECT_EQ(sixteen.penFor(0x70).foreground, 0);  // black on grey stays as it is
}

// A stand-in colour stays apart from its neighbours: on the backgrounds of the forms (grey
// forms and menus, cyan buttons, blue titles and desktop), black text, dark grey disabled text
// and bright white access letters and borders show as three different colours.
TEST(TerminalPalette, StandInsKeepTextDisabledTextAndMarksApart) {
  for (const int depth : {8, 16, 88, 256}) {
    TerminalPalette palette(depth, 1 << 16);
    const auto shown = [&](int attr) {
      const TerminalPen p = palette.penFor(static_cast<uint8_t>(attr));
      return TerminalPalette::xtermRgb(p.foreground + (depth < 16 && p.bold ? 8 : 0), depth);
    };
    for (const int back : {7, 3, 1}) {
      const int text = shown(back << 4 | 0), disabled = shown(back << 4 | 8), mark = shown(back << 4 | 15);
      EXPECT_NE(text, disabled) << depth << " on " << back;
      EXPECT_NE(text, mark) << depth << " on " << back;
      EXPECT_NE(disabled, mark) << depth << " on " << back;
    }
  }
}

// Where underline cannot go with colour (the Linux console), an access letter is marked by a
// foreground of its own that still reads on its background.
TEST(TerminalPalette, ColourMarkDiffersFromTheTextAndReads) {
  for (const int depth : {8, 16, 88, 256}) {
    TerminalPalette palette(depth, 1 << 16);
    for (int attr = 0; attr < 256; ++attr) {
      const int fg = attr & 15, bg = attr >> 4;
      if (fg == bg) continue;
      const TerminalPen plain = palette.penFor(static_cast<uint8_t>(attr));
      const TerminalPen mark = palette.penFor(static_cast<uint8_t>(attr), true);
      const auto shown = [depth](const TerminalPen& p) {
        return TerminalPalette::xtermRgb(p.foreground + (depth < 16 && p.bold ? 8 : 0), depth);
      };
      EXPECT_NE(shown(mark), shown(plain)) << depth << " attr " << attr;
      EXPECT_GE(TerminalPalette::contrast(shown(mark), TerminalPalette::xtermRgb(mark.background, depth)), 2.3)
          << depth << " attr " << attr;
      EXPECT_EQ(mark.background, plain.background);
    }
  }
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
