#include "forms/terminal_palette.h"

namespace forms {

namespace {
// PC colour order (blue = 1, red = 4) to the terminal's ANSI order (red = 1, blue = 4).
constexpr std::array<int, 8> kAnsiOf{0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

TerminalPalette::TerminalPalette(int colours, int pairs) : colours_(colours), pairs_(pairs) {}

int TerminalPalette::terminalColour(int pc) {
  return kAnsiOf[static_cast<std::size_t>(pc & 7)] + (pc & 8);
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
  pen.foreground = terminalColour(fg);
  pen.background = terminalColour(bg);
  return pen;
}

}  // namespace forms
