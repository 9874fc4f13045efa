#include "canvas.h"

#include <algorithm>

namespace forms {

Rect Rect::intersect(const Rect& o) const {
  int top = std::max(row, o.row);
  int left = std::max(col, o.col);
  int bottom = std::min(row + height, o.row + o.height);
  int right = std::min(col + width, o.col + o.width);
  // Rectangles that do not meet give size 0, not a negative one: rows 0-4 against rows 8-9 give
  // top 8, bottom 5, height 0.
  return {top, left, std::max(0, bottom - top), std::max(0, right - left)};
}

Canvas::Canvas(ScreenImage& image) : image_(&image), clip_{0, 0, kScreenRows, kScreenCols} {}

Canvas::Canvas(ScreenImage& image, int originRow, int originCol, const Rect& clip)
    : image_(&image), originRow_(originRow), originCol_(originCol), clip_(clip) {}

Canvas Canvas::sub(const Rect& area) const {
  Rect screenArea{originRow_ + area.row, originCol_ + area.col, area.height, area.width};
  // The origin stays at the area's own corner even when that is clipped away, so local coordinates
  // keep their meaning.
  return Canvas(*image_, screenArea.row, screenArea.col, clip_.intersect(screenArea));
}

void Canvas::put(int row, int col, uint8_t ch, uint8_t attr, bool underline) {
  int r = originRow_ + row;
  int c = originCol_ + col;
  if (!clip_.contains(r, c)) return;
  image_->at(r, c) = Cell{ch, attr, underline};
}

void Canvas::markData(const Rect& area) {
  const Rect screenArea = clip_.intersect({originRow_ + area.row, originCol_ + area.col, area.height, area.width});
  for (int r = screenArea.row; r < screenArea.row + screenArea.height; ++r)
    for (int c = screenArea.col; c < screenArea.col + screenArea.width; ++c) image_->at(r, c).data = true;
}

int Canvas::text(int row, int col, std::string_view s, uint8_t attr) {
  for (char ch : s) put(row, col++, static_cast<uint8_t>(ch), attr);
  // Clipped characters count too, so the result may lie beyond the visible part.
  return col;
}

void Canvas::fill(const Rect& area, uint8_t ch, uint8_t attr) {
  for (int r = area.row; r < area.row + area.height; ++r)
    for (int c = area.col; c < area.col + area.width; ++c) put(r, c, ch, attr);
}

void Canvas::box(const Rect& area, Line style, uint8_t attr) {
  // Below two rows or columns opposite edges would share cells, so nothing is drawn.
  if (style == Line::None || area.height < 2 || area.width < 2) return;
  auto s = static_cast<std::size_t>(style);
  int bottom = area.row + area.height - 1;
  int right = area.col + area.width - 1;
  for (int c = area.col + 1; c < right; ++c) {
    put(area.row, c, glyph::Horizontal[s], attr);
    put(bottom, c, glyph::Horizontal[s], attr);
  }
  for (int r = area.row + 1; r < bottom; ++r) {
    put(r, area.col, glyph::Vertical[s], attr);
    put(r, right, glyph::Vertical[s], attr);
  }
  put(area.row, area.col, glyph::TopLeft[s], attr);
  put(area.row, right, glyph::TopRight[s], attr);
  put(bottom, area.col, glyph::BottomLeft[s], attr);
  put(bottom, right, glyph::BottomRight[s], attr);
}

void Canvas::cursor(int row, int col) {
  int r = originRow_ + row;
  int c = originCol_ + col;
  // A clipped position leaves the cursor set earlier as it was.
  if (!clip_.contains(r, c)) return;
  image_->cursorRow = r;
  image_->cursorCol = c;
  image_->cursorVisible = true;
}

}  // namespace forms
