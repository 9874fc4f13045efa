#include "picture_box.h"

#include "application.h"
#include "form.h"

namespace forms {

PictureBox::PictureBox(Form& form, std::string name, Rect rect, int tabIndex)
    : Control(form, std::move(name), {}, rect, tabIndex) {
  props_.borderStyle = 1;
  fit();
}

PictureBox::PictureBox(Control& container, std::string name, Rect rect, int tabIndex)
    : Control(container, std::move(name), {}, rect, tabIndex) {
  props_.borderStyle = 1;
  fit();
}

Rect PictureBox::clientArea() const {
  if (borderStyle() != 0) return {1, 1, height() - 2, width() - 2};
  return {0, 0, height(), width()};
}

void PictureBox::fit() {
  Rect c = clientArea();
  surface_.resize(c.height, c.width);
}

void PictureBox::print(std::string_view text) {
  fit();
  surface_.print(text, attr());
}

void PictureBox::endLine() { surface_.endLine(); }

void PictureBox::cls() {
  fit();
  surface_.clear(attr());
}

void PictureBox::refresh() { app().refresh(); }

void PictureBox::draw(Canvas& canvas, const DrawContext&) const {
  uint8_t a = attr();
  canvas.fill({0, 0, height(), width()}, ' ', a);
  if (borderStyle() != 0) canvas.box({0, 0, height(), width()}, borderStyle() == 2 ? Line::Double : Line::Single, a);
  Canvas inside = canvas.sub(clientArea());
  surface_.draw(inside);
}

void PictureBox::saveDesign() {
  Control::saveDesign();
  fit();
  surface_.clear(attr());
}

void PictureBox::restoreDesign() {
  Control::restoreDesign();
  fit();
  surface_.clear(attr());
}

}  // namespace forms
