#include "print_surface.h"

#include <algorithm>

namespace forms {

void PrintSurface::resize(int rows, int cols) {
  rows = std::max(rows, 0);
  cols = std::max(cols, 0);
  if (rows == rows_ && cols == cols_) return;
  std::vector<Cell> cells(static_cast<std::size_t>(rows * cols), Cell{' ', blankAttr_});
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c) cells[static_cast<std::size_t>(r * cols + c)] = cells_[index(r, c)];
  cells_ = std::move(cells);
  rows_ = rows;
  cols_ = cols;
}

void PrintSurface::clear(uint8_t attr) {
  blankAttr_ = attr;
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
  printCol_ = 0;
  printRow_ = 0;
}

void PrintSurface::print(std::string_view text, uint8_t attr) {
  for (char ch : text) {
    if (printRow_ >= 0 && printRow_ < rows_ && printCol_ >= 0 && printCol_ < cols_)
      cells_[index(printRow_, printCol_)] = Cell{static_cast<uint8_t>(ch), attr};
    ++printCol_;
  }
}

void PrintSurface::endLine() {
  printCol_ = 0;
  ++printRow_;
}

void PrintSurface::draw(Canvas& canvas) const {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      const Cell& cell = cells_[index(r, c)];
      canvas.put(r, c, cell.ch, cell.attr);
    }
}

}  // namespace forms
