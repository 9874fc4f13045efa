#include "option_button.h"

#include "form.h"

namespace forms {

void OptionButton::setValue(bool on) {
  if (!on) {
    value_ = false;
    return;
  }
  for (Control* c : form().controls())
    if (c != this && c->container() == container())
      if (auto* o = dynamic_cast<OptionButton*>(c)) o->value_ = false;
  value_ = true;
  raise(onClick);
}

void OptionButton::draw(Canvas& canvas, const DrawContext& ctx) const {
  int fore = enabled() ? foreColor() : ctx.settings.colour(setting::DisabledText);
  uint8_t a = makeAttr(fore, backColor());
  canvas.fill({0, 0, height(), width()}, ' ', a);
  bool focus = ctx.focused && ctx.formActive;
  int hl = ctx.settings.colour(setting::Highlight);
  uint8_t mark = focus && hl != 0 ? makeAttr(hl, backColor()) : a;
  canvas.put(0, 0, '(', mark);
  canvas.put(0, 1, value_ ? glyph::Bullet : ' ', a);
  canvas.put(0, 2, ')', mark);
  drawCaption(canvas, 0, 4, caption(), a, ctx, true, enabled());
  if (focus) canvas.cursor(0, 1);
}

void OptionButton::charDefault(int charCode) {
  if (charCode == ' ') setValue(true);
}

void OptionButton::mouseUp(int, int, int button, bool inside, bool doubleClick) {
  if (!inside || button != 1) return;
  if (doubleClick) raise(onDblClick);
  else setValue(true);
}

void OptionButton::accessKeyPressed() {
  if (!canFocus()) return;
  setFocus();
  setValue(true);
}

void OptionButton::saveDesign() {
  Control::saveDesign();
  designValue_ = value_;
}

void OptionButton::restoreDesign() {
  Control::restoreDesign();
  value_ = designValue_;
}

}  // namespace forms
