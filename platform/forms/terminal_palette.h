// The terminal colours and colour pairs for the PC's text attributes.
//
// A PC attribute holds a foreground colour 0-15 in its low nibble and a background colour 0-15 in
// its high nibble, in the PC's order (1 blue, 2 green, 4 red, ...; 8-15 the bright forms). The
// PC's text screen has fixed colours (light grey #AAAAAA, dark grey #555555, blue #0000AA, ...),
// while a terminal's first 16 colours are whatever its palette makes them (light grey nearly
// white on many). So a terminal with 256 colours gets the nearest entries of its 6 x 6 x 6
// colour cube and grey ramp, one with direct colour the PC's own values, and the forms look the
// same everywhere. A terminal with 16 colours shows its own first 16; one with 8 shows bright
// foregrounds as bold and bright backgrounds in their normal form; one without colours shows a
// coloured background as reverse video. Colour pairs are handed out on first use, so the few a
// screen needs fit even a terminal with a short pair table.
#pragma once

#include <array>
#include <cstdint>

namespace forms {

struct TerminalPen {
  int pair = 0;         // colour pair number; 0 is the terminal's default pair
  int foreground = -1;  // terminal colour numbers of the pair (-1 for pair 0)
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool newPair = false;  // the pair was handed out by this call and still has to be set up
};

class TerminalPalette {
 public:
  // `colours` and `pairs` are what the terminal offers (its COLORS and COLOR_PAIRS).
  TerminalPalette(int colours, int pairs);

  // The pen for PC attribute `attr`. The first call for a colour combination hands out a pair.
  TerminalPen penFor(uint8_t attr);

  // The terminal colour number of PC colour `pc` (0-15) on a 16-colour terminal.
  static int terminalColour(int pc);
  // The PC's colour `pc` (0-15) as 0xRRGGBB.
  static int pcRgb(int pc);
  // The entry of the 256-colour table (16-255, the part terminals do not theme) nearest to PC
  // colour `pc`.
  static int nearest256(int pc);
  // Colour numbers are 0xRRGGBB values (a direct-colour terminal).
  static constexpr int kDirectColours = 1 << 24;

 private:
  int colours_;
  int pairs_;
  int nextPair_ = 1;
  std::array<int16_t, 256> pairOf_{};  // by fg | bg << 4 after reduction; 0 = none yet
};

}  // namespace forms
