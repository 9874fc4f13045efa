#include "forms/terminal_palette.h"

namespace forms {

namespace {
// PC colour order (blue = 1, red = 4) to the terminal's ANSI order (red = 1, blue = 4).
constexpr std::array<int, 8> kAnsiOf{0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

TerminalPalette::TerminalPalette(int colours, int pairs) : colours_(colours), pairs_(pairs) {}

int TerminalPalette::terminalColour(int pc) { return kAnsiOf[static_cast<std::size_t>(pc & 7)] + (pc & 8); }

int TerminalPalette::pcRgb(int pc) {
  // Each of red, green and blue is 0xAA in a normal colour, plus 0x55 in a bright one; brown
  // (6) has its green halved.
  constexpr std::array<int, 16> kRgb{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                     0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kRgb[static_cast<std::size_t>(pc & 15)];
}

int TerminalPalette::nearest256(int pc) {
  const int rgb = pcRgb(pc);
  const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  constexpr std::array<int, 6> kLevel{0, 95, 135, 175, 215, 255};
  const auto distance = [&](int cr, int cg, int cb) {
    return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b);
  };
  int best = 16;
  int bestDistance = distance(0, 0, 0);
  for (int i = 16; i < 256; ++i) {
    int cr = 0, cg = 0, cb = 0;
    if (i < 232) {
      const int n = i - 16;
      cr = kLevel[static_cast<std::size_t>(n / 36)];
      cg = kLevel[static_cast<std::size_t>(n / 6 % 6)];
      cb = kLevel[static_cast<std::size_t>(n % 6)];
    } else {
      cr = cg = cb = 8 + 10 * (i - 232);
    }
    const int d = distance(cr, cg, cb);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

TerminalPen TerminalPalette::penFor(uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = attr >> 4;
  TerminalPen pen;
  if (colours_ < 8 || pairs_ < 2) {
    pen.bold = fg >= 8;
    pen.reverse = (bg & 7) != 0;
    return pen;
  }
  if (colours_ < 16) {
    pen.bold = fg >= 8;
    fg &= 7;
    bg &= 7;
  }
  const auto index = static_cast<std::size_t>(fg | bg << 4);
  if (pairOf_[index] == 0) {
    if (nextPair_ >= pairs_) {
      // Out of pairs: the default pair, with reverse video standing in for a coloured background.
      pen.reverse = (bg & 7) != 0;
      return pen;
    }
    pairOf_[index] = static_cast<int16_t>(nextPair_++);
    pen.newPair = true;
  }
  pen.pair = pairOf_[index];
  if (colours_ >= kDirectColours) {
    pen.foreground = pcRgb(fg);
    pen.background = pcRgb(bg);
  } else if (colours_ >= 256) {
    pen.foreground = nearest256(fg);
    pen.background = nearest256(bg);
  } else {
    pen.foreground = terminalColour(fg);
    pen.background = terminalColour(bg);
  }
  return pen;
}

}  // namespace forms
