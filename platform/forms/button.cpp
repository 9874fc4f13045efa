#include "button.h"

#include <algorithm>

#include "application.h"
#include "caption_text.h"
#include "form.h"

namespace forms {

void Button::setDefault(bool on) {
  // Clears every button of the form, this one included, before the flag is set below; passing
  // false leaves the others alone.
  if (on)
    for (Control* c : form().controls())
      if (auto* b = dynamic_cast<Button*>(c)) b->isDefault_ = false;
  isDefault_ = on;
}

void Button::setCancel(bool on) {
  if (on)
    for (Control* c : form().controls())
      if (auto* b = dynamic_cast<Button*>(c)) b->isCancel_ = false;
  isCancel_ = on;
}

void Button::press() {
  if (!shown() || !enabled()) return;
  raise(onClick);
}

int Button::defaultFore() const { return app().settings().colour(setting::ButtonText); }
int Button::defaultBack() const { return app().settings().colour(setting::ButtonBack); }

void Button::draw(Canvas& canvas, const DrawContext& ctx) const {
  int fore = enabled() ? foreColor() : ctx.settings.colour(setting::DisabledText);
  uint8_t a = makeAttr(fore, backColor());
  int h = height(), w = width();
  canvas.fill({0, 0, h, w}, ' ', a);
  ShownCaption shown = showCaption(caption());
  int len = static_cast<int>(shown.text.size());
  int row = h >= 3 ? h / 2 : 0;
  int inner = h >= 3 ? w - 2 : w - 2;
  int col = 1 + std::max(0, (inner - len) / 2);
  bool focus = ctx.focused && ctx.formActive;
  int hl = ctx.settings.colour(setting::Highlight);
  uint8_t markAttr = hl == 0 ? a : makeAttr(hl, backColor());
  if (h >= 3) {
    canvas.box({0, 0, h, w}, (focus || isDefault_) ? Line::Double : Line::Single, focus ? markAttr : a);
  } else {
    canvas.put(0, 0, focus ? glyph::TriangleRight : (isDefault_ ? '<' : ' '), focus ? markAttr : a);
    canvas.put(0, w - 1, focus ? glyph::TriangleLeft : (isDefault_ ? '>' : ' '), focus ? markAttr : a);
  }
  Canvas inside = canvas.sub({0, 1, h, std::max(0, w - 2)});
  DrawContext c2 = ctx;
  drawCaption(inside, row, col - 1, caption(), a, c2, true, enabled());
}

void Button::charDefault(int charCode) {
  if (charCode == ' ') press();
}

void Button::accessKeyPressed() {
  if (!shown() || !enabled()) return;
  setFocus();
  // press() tests the state again, since focus handlers may have hidden or disabled the button.
  press();
}

void Button::saveDesign() {
  Control::saveDesign();
  designDefault_ = isDefault_;
  designCancel_ = isCancel_;
}

void Button::restoreDesign() {
  Control::restoreDesign();
  isDefault_ = designDefault_;
  isCancel_ = designCancel_;
}

}  // namespace forms
