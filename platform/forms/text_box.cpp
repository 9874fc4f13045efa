#include "text_box.h"

#include <algorithm>

#include "display.h"

namespace forms {

TextBox::TextBox(Form& form, std::string name, Rect rect, int tabIndex, std::string text)
    : Control(form, std::move(name), {}, rect, tabIndex), text_(std::move(text)) {
  props_.borderStyle = 1;
  cursor_ = anchor_ = static_cast<int>(text_.size());
}

TextBox::TextBox(Control& container, std::string name, Rect rect, int tabIndex, std::string text)
    : Control(container, std::move(name), {}, rect, tabIndex), text_(std::move(text)) {
  props_.borderStyle = 1;
  cursor_ = anchor_ = static_cast<int>(text_.size());
}

Rect TextBox::clientArea() const {
  if (borderStyle() != 0 && height() >= 3) return {1, 1, 1, width() - 2};
  return {0, 0, 1, width()};
}

void TextBox::setText(std::string text) {
  if (maxLength_ > 0 && static_cast<int>(text.size()) > maxLength_) text.resize(static_cast<std::size_t>(maxLength_));
  bool changed = text != text_;
  text_ = std::move(text);
  cursor_ = anchor_ = static_cast<int>(text_.size());
  selStart_ = cursor_;
  selLength_ = 0;
  // A text the program sets shows from its beginning, whatever was scrolled to before.
  scroll_ = 0;
  if (changed) raise(onChange);
}

void TextBox::setSelection(int start, int length) {
  select(start, length);
  // The view shows the selection from its start: from the text's beginning where it fits there.
  scroll_ = selStart_ < std::max(1, clientArea().width) ? 0 : selStart_;
}

void TextBox::select(int start, int length) {
  int n = static_cast<int>(text_.size());
  start = std::clamp(start, 0, n);
  length = std::clamp(length, 0, n - start);
  selStart_ = start;
  selLength_ = length;
  anchor_ = start;
  cursor_ = start + length;
}

std::string TextBox::selectedText() const {
  return text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

void TextBox::keepCursorVisible() {
  int w = std::max(1, clientArea().width);
  if (cursor_ < scroll_) scroll_ = cursor_;
  if (cursor_ >= scroll_ + w) scroll_ = cursor_ - w + 1;
  // No blank cells after the text while some of its start is scrolled away (after a deletion).
  scroll_ = std::min(scroll_, std::max(0, static_cast<int>(text_.size()) - w + 1));
  scroll_ = std::max(0, scroll_);
}

void TextBox::moveCursor(int to, bool extend) {
  int n = static_cast<int>(text_.size());
  to = std::clamp(to, 0, n);
  if (!extend) {
    // Moving without Shift collapses a selection to the side the key points to.
    anchor_ = to;
  }
  cursor_ = to;
  selStart_ = std::min(anchor_, cursor_);
  selLength_ = std::abs(cursor_ - anchor_);
  keepCursorVisible();
}

void TextBox::replaceSelection(std::string_view with) {
  std::string t = text_;
  auto start = static_cast<std::size_t>(selStart_);
  t.replace(start, static_cast<std::size_t>(selLength_), with);
  if (maxLength_ > 0 && static_cast<int>(t.size()) > maxLength_) return;
  bool changed = t != text_;
  text_ = std::move(t);
  cursor_ = anchor_ = selStart_ + static_cast<int>(with.size());
  selStart_ = cursor_;
  selLength_ = 0;
  keepCursorVisible();
  if (changed) raise(onChange);
}

void TextBox::keyDefault(int keyCode, int shift) {
  bool ext = (shift & kShiftMask) != 0;
  if (shift & (kCtrlMask | kAltMask)) return;
  int n = static_cast<int>(text_.size());
  switch (keyCode) {
    case key::Left: moveCursor(!ext && selLength_ > 0 ? selStart_ : cursor_ - 1, ext); break;
    case key::Right: moveCursor(!ext && selLength_ > 0 ? selStart_ + selLength_ : cursor_ + 1, ext); break;
    case key::Home: moveCursor(0, ext); break;
    case key::End: moveCursor(n, ext); break;
    case key::Delete:
      if (selLength_ == 0 && cursor_ < n) select(cursor_, 1);
      if (selLength_ > 0) replaceSelection({});
      break;
    default: break;
  }
}

void TextBox::charDefault(int charCode) {
  if (charCode == key::Backspace) {
    if (selLength_ == 0 && cursor_ > 0) select(cursor_ - 1, 1);
    if (selLength_ > 0) replaceSelection({});
    return;
  }
  if (charCode < 32 || charCode > 255) return;
  char c = static_cast<char>(static_cast<unsigned char>(charCode));
  replaceSelection(std::string_view(&c, 1));
}

void TextBox::mouseDown(int, int col, int button, bool) {
  if (button != 1) return;
  moveCursor(scroll_ + col, false);
}

void TextBox::focusChanged(bool gained) {
  if (gained) setSelection(0, static_cast<int>(text_.size()));
  Control::focusChanged(gained);
}

void TextBox::draw(Canvas& canvas, const DrawContext& ctx) const {
  uint8_t a = attr();
  canvas.fill({0, 0, height(), width()}, ' ', a);
  if (borderStyle() != 0 && height() >= 3) canvas.box({0, 0, height(), width()}, Line::Single, a);
  Rect c = clientArea();
  Canvas inside = canvas.sub(c);
  bool focus = ctx.focused && ctx.formActive;
  uint8_t sel = makeAttr(ctx.settings.colour(setting::SelectionText), ctx.settings.colour(setting::SelectionBack));
  for (int i = 0; i < c.width; ++i) {
    int pos = scroll_ + i;
    if (pos >= static_cast<int>(text_.size())) break;
    bool selected = focus && pos >= selStart_ && pos < selStart_ + selLength_;
    inside.put(0, i, static_cast<uint8_t>(text_[static_cast<std::size_t>(pos)]), selected ? sel : a);
  }
  if (focus) inside.cursor(0, cursor_ - scroll_);
}

void TextBox::saveDesign() {
  Control::saveDesign();
  designText_ = text_;
}

void TextBox::restoreDesign() {
  Control::restoreDesign();
  text_ = designText_;
  cursor_ = anchor_ = selStart_ = static_cast<int>(text_.size());
  selLength_ = 0;
  scroll_ = 0;
}

}  // namespace forms
