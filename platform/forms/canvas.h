// Drawing into a ScreenImage through a window: an origin and a clip rectangle in screen cells.
//
// Every control draws itself into a Canvas whose origin is the control's top-left cell, so a
// control never needs to know where on the screen it stands; cells outside the clip rectangle
// are dropped, which keeps a control from painting over its neighbours or its form's border.
#pragma once

#include <cstdint>
#include <string_view>

#include "display.h"

namespace forms {

// A rectangle of character cells: top row, left column, height in rows, width in columns.
struct Rect {
  int row = 0;
  int col = 0;
  int height = 0;
  int width = 0;

  bool contains(int r, int c) const { return r >= row && r < row + height && c >= col && c < col + width; }
  bool empty() const { return height <= 0 || width <= 0; }
  // The rectangle one cell inside this one (the inside of a one-cell border).
  Rect inner() const { return {row + 1, col + 1, height - 2, width - 2}; }
  Rect intersect(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// A PC text attribute from foreground and background colours 0-15.
inline uint8_t makeAttr(int fore, int back) { return static_cast<uint8_t>(((back & 15) << 4) | (fore & 15)); }

// Line styles of boxes and borders.
enum class Line { None = 0, Single = 1, Double = 2 };

class Canvas {
 public:
  // A canvas over the whole screen.
  explicit Canvas(ScreenImage& image);

  // A canvas whose origin is `area` (relative to this canvas) and which clips to it as well.
  Canvas sub(const Rect& area) const;

  void put(int row, int col, uint8_t ch, uint8_t attr, bool underline = false);
  // Draws code page 437 text from (row, col) to the right; returns the column after it.
  int text(int row, int col, std::string_view s, uint8_t attr);
  void fill(const Rect& area, uint8_t ch, uint8_t attr);
  // A box along the edge of `area`; the inside is left alone.
  void box(const Rect& area, Line style, uint8_t attr);
  // Marks the cells of `area` as showing bytes of data (see Cell).
  void markData(const Rect& area);
  // Sets the text cursor, when the cell is inside the clip rectangle.
  void cursor(int row, int col);

  // The cell's screen position, for mouse hit tests and cursors.
  int originRow() const { return originRow_; }
  int originCol() const { return originCol_; }

 private:
  Canvas(ScreenImage& image, int originRow, int originCol, const Rect& clip);
  ScreenImage* image_;
  int originRow_ = 0;
  int originCol_ = 0;
  Rect clip_;  // in screen cells
};

// Code page 437 line-drawing characters.
namespace glyph {
inline constexpr uint8_t Horizontal[3] = {' ', 0xC4, 0xCD};
inline constexpr uint8_t Vertical[3] = {' ', 0xB3, 0xBA};
inline constexpr uint8_t TopLeft[3] = {' ', 0xDA, 0xC9};
inline constexpr uint8_t TopRight[3] = {' ', 0xBF, 0xBB};
inline constexpr uint8_t BottomLeft[3] = {' ', 0xC0, 0xC8};
inline constexpr uint8_t BottomRight[3] = {' ', 0xD9, 0xBC};
inline constexpr uint8_t ArrowUp = 0x18, ArrowDown = 0x19, ArrowRight = 0x10, ArrowLeft = 0x11;
inline constexpr uint8_t TriangleRight = 0x10, TriangleLeft = 0x11, TriangleDown = 0x1F;
inline constexpr uint8_t Shade = 0xB0, Block = 0xDB, SmallBlock = 0xFE, Bullet = 0x07;
}  // namespace glyph

}  // namespace forms
