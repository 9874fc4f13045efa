// The terminal colours and colour pairs for the PC's text attributes.
//
// A PC attribute holds a foreground colour 0-15 in its low nibble and a background colour 0-15 in
// its high nibble, in the PC's order (1 blue, 2 green, 4 red, ...; 8-15 the bright forms). The
// PC's text screen has fixed colours (light grey #AAAAAA, dark grey #555555, blue #0000AA, ...),
// while a terminal's first 16 colours are whatever its palette makes them (light grey nearly
// white on many). So a terminal with 256 colours gets the nearest entries of its 6 x 6 x 6
// colour cube and grey ramp, one with direct colour the PC's own values, and the forms look the
// same everywhere. A terminal with 16 or 88 colours shows its own first 16; one with 8 shows
// bright foregrounds as bold and bright backgrounds in their normal form; one without colours
// shows a coloured background as reverse video.
//
// Those first 16 are not the PC's: xterm's light grey is #E5E5E5, so the PC's bright white on
// light grey (2.3:1) would be 1.26:1 there, and an access letter or a border would vanish. So on
// 8, 16 and 88 colours a foreground whose contrast with its background (WCAG's ratio, on xterm's default
// palette, bold counting as bright with 8 colours) falls below the smaller of 2.3:1 and what the
// PC's palette gives that pair is replaced by the terminal colour nearest to it that reaches it,
// and that differs, where it can, from the colours black, grey and dark grey text and bright white
// marks show as on that background (so disabled text stays apart from text and access letters).
// 256 and direct colours keep the PC's palette (the cube's nearest entries lose at most 12 % of a
// pair's contrast, brown on grey the most).
//
// Colour pairs are handed out on first use, so the few a screen needs fit even a terminal with a
// short pair table.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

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
  // `colourMark`: the cell carries a mark the terminal cannot show with colours (an underline
  // where underline and colour do not go together); its foreground then becomes another colour
  // that still reads on the background.
  TerminalPen penFor(uint8_t attr, bool colourMark = false);

  // The terminal colour number of PC colour `pc` (0-15) on a 16-colour terminal.
  static int terminalColour(int pc);
  // The PC's colour `pc` (0-15) as 0xRRGGBB.
  static int pcRgb(int pc);
  // The entry of the 256-colour table (16-255, the part terminals do not theme) nearest to PC
  // colour `pc`.
  static int nearest256(int pc);
  // Colour numbers are 0xRRGGBB values (a direct-colour terminal).
  static constexpr int kDirectColours = 1 << 24;

  // Terminal colour `colour` of xterm's default palette on a terminal of `colours` colours
  // (the 88-colour one has its own cube and grey ramp), as 0xRRGGBB; on a direct-colour
  // terminal the colour is its own value.
  static int xtermRgb(int colour, int colours);
  // WCAG's contrast ratio of two 0xRRGGBB colours: 1 (the same) to 21 (black and white).
  static double contrast(int rgbA, int rgbB);
  // The least contrast a pair of PC colours keeps on any terminal: 2.3:1, or what the PC's own
  // palette gives the pair when that is less.
  static double contrastNeeded(int pcFore, int pcBack);

 private:
  struct Colours {
    int foreground = 0;
    int background = 0;
    bool bold = false;
  };
  // The terminal colours that may stand in for a foreground: `count` of them from `first`.
  struct StandIns {
    int first = 0;
    int count = 16;
  };
  Colours coloursFor(int fg, int bg, bool colourMark);
  // The colours of a pair without regard to contrast, and the stand-ins for its foreground.
  std::pair<Colours, StandIns> naturalColours(int fg, int bg, bool colourMark) const;
  // The colours (0xRRGGBB) that the scheme's own text and marks other than `fg` show as on the
  // background `bg` (`back` as shown), which a stand-in for `fg` keeps apart from.
  std::vector<int> schemeColoursShown(int fg, int bg, int back);
  // The stand-in other than `avoid` nearest `targetRgb` that reads on `back` with the contrast
  // `needed` and shows as none of `taken`; nothing when none does.
  std::optional<int> nearestReading(StandIns standIns, int back, const std::vector<int>& taken, int targetRgb,
                                    double needed, int avoid) const;
  // The foreground of a colour mark: a colour the PC uses for access letters, other than `fore`
  // and the background `background`, that reads; `fore` when none does.
  int markForeground(StandIns standIns, int back, int background, int fore) const;
  const Colours& cachedColours(int fg, int bg, bool colourMark);
  int shownRgb(const Colours& c) const;

  int colours_;
  int pairs_;
  int nextPair_ = 1;
  std::array<std::optional<Colours>, 512> colourCache_{};  // by attr, plus 256 with a colour mark
  std::map<std::pair<int, int>, int> pairOf_;              // terminal colours to their pair
};

}  // namespace forms
