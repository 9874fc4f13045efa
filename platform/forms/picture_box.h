// A picture box: a grid of character cells that the program prints into at a print position
// (the hex editor's page view), with no border, a single or a double border (border style 0, 1
// or 2; 1 by default). Printing happens inside the border: print() draws text at the print
// position and moves it right, endLine() goes to column 0 of the next row, and text outside the
// inside is dropped. What was printed stays until cls(). refresh() shows the screen at once.
//
// It takes the focus (when it holds no other controls) and raises key down, key press, mouse
// move (positions in cells of its inside), click and the focus events. A picture box can hold
// other controls as a panel does; such a box is no tab stop itself.
#pragma once

#include <string_view>

#include "control.h"
#include "print_surface.h"

namespace forms {

class PictureBox : public Control {
 public:
  PictureBox(Form& form, std::string name, Rect rect, int tabIndex);
  PictureBox(Control& container, std::string name, Rect rect, int tabIndex);

  void print(std::string_view text);
  void endLine();
  void cls();
  int printCol() const { return surface_.printCol(); }
  int printRow() const { return surface_.printRow(); }
  void setPrintPosition(int col, int row) { surface_.setPrintPosition(col, row); }
  void refresh();
  // The printed cells (of the inside).
  const PrintSurface& surface() const { return surface_; }

  Rect clientArea() const override;
  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  bool focusableKind() const override { return children().empty(); }
  void saveDesign() override;
  void restoreDesign() override;

 private:
  void fit();
  PrintSurface surface_;
};

}  // namespace forms
