// A grid of cells that text is printed into at a print position: the inside of a picture box
// or of a form. It keeps what was printed until it is cleared, so the screen can be composed
// again at any time.
#pragma once

#include <string_view>
#include <vector>

#include "canvas.h"

namespace forms {

class PrintSurface {
 public:
  // Changes the size; what was printed stays where it still fits, new cells are blank.
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Blanks every cell in `attr` and puts the print position at column 0, row 0.
  void clear(uint8_t attr);
  // Draws text at the print position in `attr`; the column advances by the length of the text.
  // Cells outside the surface (a position past its edge, a row below the last) are dropped.
  void print(std::string_view text, uint8_t attr);
  // Puts the print position on column 0 of the next row.
  void endLine();

  int printCol() const { return printCol_; }
  int printRow() const { return printRow_; }
  void setPrintPosition(int col, int row) {
    printCol_ = col;
    printRow_ = row;
  }

  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  void draw(Canvas& canvas) const;

 private:
  std::size_t index(int row, int col) const { return static_cast<std::size_t>(row * cols_ + col); }
  int rows_ = 0;
  int cols_ = 0;
  int printCol_ = 0;
  int printRow_ = 0;
  uint8_t blankAttr_ = 0x70;
  std::vector<Cell> cells_;
};

}  // namespace forms
