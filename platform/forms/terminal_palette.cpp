#include "forms/terminal_palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

int channel(int rgb, int shift) { return (rgb >> shift) & 0xFF; }

int distance(int a, int b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = channel(a, shift) - channel(b, shift);
    sum += d * d;
  }
  return sum;
}

// `rgb` darkened towards black (or lightened towards white) just far enough to reach `needed`
// against `back`: the colour the terminal's stand-in should come near. The way that keeps the
// pair's order (darker on lighter) is tried first.
int shiftedUntilReadable(int rgb, int back, double needed) {
  const auto mix = [rgb](int towards, double t) {
    int out = 0;
    for (int shift : {16, 8, 0}) {
      const double c = channel(rgb, shift) + (channel(towards, shift) - channel(rgb, shift)) * t;
      out |= static_cast<int>(std::floor(c + 0.5)) << shift;
    }
    return out;
  };
  const bool darker = TerminalPalette::contrast(rgb, 0) <= TerminalPalette::contrast(back, 0);
  for (const int towards : darker ? std::array{0x000000, 0xFFFFFF} : std::array{0xFFFFFF, 0x000000}) {
    if (TerminalPalette::contrast(towards, back) < needed) continue;
    double low = 0, high = 1;  // high reaches it
    for (int step = 0; step < 24; ++step) {
      const double mid = (low + high) / 2;
      (TerminalPalette::contrast(mix(towards, mid), back) >= needed ? high : low) = mid;
    }
    return mix(towards, high);
  }
  return rgb;
}

// The PC colours of the scheme's text and marks, in the order they choose their stand-ins.
constexpr std::array<int, 4> kSchemeColours{0, 7, 15, 8};

// The colours of the PC's access letters, in the order they are tried for a mark in colour.
constexpr std::array<int, 6> kMarkColours{12, 4, 14, 13, 10, 15};

}  // namespace

int TerminalPalette::xtermRgb(int colour, int colours) {
  if (colours >= kDirectColours) return colour & 0xFFFFFF;
  constexpr std::array<int, 16> kFirst16{0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                         0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  if (colour < 0) return 0;
  if (colour < 16) return kFirst16[static_cast<std::size_t>(colour)];
  const auto rgb = [](int r, int g, int b) { return r << 16 | g << 8 | b; };
  if (colours < 256) {
    constexpr std::array<int, 4> kLevel{0x00, 0x8B, 0xCD, 0xFF};
    constexpr std::array<int, 8> kGrey{0x2E, 0x5C, 0x73, 0x8B, 0xA2, 0xB9, 0xD0, 0xE7};
    if (colour < 80) {
      const int n = colour - 16;
      return rgb(kLevel[static_cast<std::size_t>(n / 16)], kLevel[static_cast<std::size_t>(n / 4 % 4)],
                 kLevel[static_cast<std::size_t>(n % 4)]);
    }
    const int g = kGrey[static_cast<std::size_t>(std::min(colour - 80, 7))];
    return rgb(g, g, g);
  }
  constexpr std::array<int, 6> kLevel{0, 95, 135, 175, 215, 255};
  if (colour < 232) {
    const int n = colour - 16;
    return rgb(kLevel[static_cast<std::size_t>(n / 36)], kLevel[static_cast<std::size_t>(n / 6 % 6)],
               kLevel[static_cast<std::size_t>(n % 6)]);
  }
  const int g = 8 + 10 * (std::min(colour, 255) - 232);
  return rgb(g, g, g);
}

double TerminalPalette::contrast(int rgbA, int rgbB) {
  const auto luminance = [](int rgb) {
    double sum = 0;
    for (const auto& [shift, weight] : {std::pair{16, 0.2126}, std::pair{8, 0.7152}, std::pair{0, 0.0722}}) {
      const double c = channel(rgb, shift) / 255.0;
      sum += weight * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double a = luminance(rgbA), b = luminance(rgbB);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double TerminalPalette::contrastNeeded(int pcFore, int pcBack) {
  return std::min(2.3, contrast(pcRgb(pcFore), pcRgb(pcBack)));
}

int TerminalPalette::shownRgb(const Colours& c) const {
  return xtermRgb(c.foreground + (colours_ < 16 && c.bold ? 8 : 0), colours_);
}

const TerminalPalette::Colours& TerminalPalette::cachedColours(int fg, int bg, bool colourMark) {
  auto& cached = colourCache_[static_cast<std::size_t>(fg | bg << 4) + (colourMark ? 256 : 0)];
  if (!cached) cached = coloursFor(fg, bg, colourMark);
  return *cached;
}

TerminalPalette::Colours TerminalPalette::coloursFor(int fg, int bg, bool colourMark) {
  auto [natural, standIns] = naturalColours(fg, bg, colourMark);
  const auto shownFore = [&](int colour) { return xtermRgb(colour, colours_); };
  const int back = xtermRgb(natural.background, colours_);
  const std::vector<int> taken = schemeColoursShown(fg, bg, back);
  // A foreground that does not read gives way to the stand-in nearest the colour it would have
  // to become, one that shows as none of the scheme's other colours when one such reads.
  const double needed = contrastNeeded(fg, bg);
  int fore = natural.foreground;
  if (standIns.count > 0 && contrast(shownFore(fore), back) < needed) {
    const int target = shiftedUntilReadable(shownFore(fore), back, needed);
    auto apart = nearestReading(standIns, back, taken, target, needed, -1);
    // Every colour that reads is taken: share one.
    if (!apart) apart = nearestReading(standIns, back, {}, target, needed, -1);
    fore = apart.value_or(fore);
  }
  if (colourMark && standIns.count > 0) fore = markForeground(standIns, back, natural.background, fore);
  if (colours_ >= kDirectColours) return natural;
  if (colours_ < 16) {
    // With 8 colours, 8-15 are the bold forms of 0-7.
    natural.bold = fore >= 8;
    fore &= 7;
  }
  natural.foreground = fore;
  return natural;
}

std::pair<TerminalPalette::Colours, TerminalPalette::StandIns> TerminalPalette::naturalColours(int fg, int bg,
                                                                                               bool colourMark) const {
  if (colours_ >= kDirectColours) return {{pcRgb(fg), pcRgb(bg), false}, {0, 0}};  // every PC colour is exact
  if (colours_ >= 256) {
    // The cube's entries nearest to the PC's palette, as they are (its steps lose a little of the
    // contrast of some pairs, 12 % at most: brown on grey); stand-ins only for a colour mark.
    return {{nearest256(fg), nearest256(bg), false}, {16, colourMark ? 240 : 0}};
  }
  Colours natural{terminalColour(fg), terminalColour(bg), false};
  if (colours_ < 16) natural.background &= 7;
  // With 8 colours, the stand-ins 8-15 are the bold forms of 0-7.
  return {natural, {0, colours_ >= 88 ? 88 : 16}};
}

std::vector<int> TerminalPalette::schemeColoursShown(int fg, int bg, int back) {
  // Those that read as they are, and the stand-ins of those before `fg` in the order black and
  // grey text, bright white marks and borders, dark grey disabled text.
  std::vector<int> taken;
  bool before = true;
  for (const int other : kSchemeColours) {
    if (other == fg) {
      before = false;
      continue;
    }
    const int own = colours_ >= 256 ? nearest256(other) : terminalColour(other);
    if (before) taken.push_back(shownRgb(cachedColours(other, bg, false)));
    else if (contrast(xtermRgb(own, colours_), back) >= contrastNeeded(other, bg))
      taken.push_back(xtermRgb(own, colours_));
  }
  return taken;
}

std::optional<int> TerminalPalette::nearestReading(StandIns standIns, int back, const std::vector<int>& taken,
                                                   int targetRgb, double needed, int avoid) const {
  std::optional<int> best;
  int bestDistance = 0;
  for (int colour = standIns.first; colour < standIns.first + standIns.count; ++colour) {
    const int shown = xtermRgb(colour, colours_);
    if (colour == avoid || contrast(shown, back) < needed) continue;
    if (std::find(taken.begin(), taken.end(), shown) != taken.end()) continue;
    const int d = distance(shown, targetRgb);
    if (!best || d < bestDistance) {
      best = colour;
      bestDistance = d;
    }
  }
  return best;
}

int TerminalPalette::markForeground(StandIns standIns, int back, int background, int fore) const {
  for (int pc : kMarkColours) {
    if (auto mark = nearestReading(standIns, back, {}, pcRgb(pc), 2.3, fore); mark && *mark != background) {
      if (xtermRgb(*mark, colours_) == xtermRgb(fore, colours_)) continue;
      return *mark;
    }
  }
  return fore;
}

TerminalPen TerminalPalette::penFor(uint8_t attr, bool colourMark) {
  const int fg = attr & 0x0F;
  const int bg = attr >> 4;
  TerminalPen pen;
  if (colours_ < 8 || pairs_ < 2) {
    pen.bold = fg >= 8;
    pen.reverse = (bg & 7) != 0;
    return pen;
  }
  const Colours& cached = cachedColours(fg, bg, colourMark);
  pen.bold = cached.bold;
  const auto key = std::pair{cached.foreground, cached.background};
  auto it = pairOf_.find(key);
  if (it == pairOf_.end()) {
    if (nextPair_ >= pairs_) {
      // Out of pairs: the default pair, with reverse video standing in for a coloured background.
      pen.reverse = (bg & 7) != 0;
      return pen;
    }
    it = pairOf_.emplace(key, nextPair_++).first;
    pen.newPair = true;
  }
  pen.pair = it->second;
  pen.foreground = cached.foreground;
  pen.background = cached.background;
  return pen;
}

}  // namespace forms
