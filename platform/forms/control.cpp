#include "control.h"

#include <algorithm>

#include "application.h"
#include "caption_text.h"
#include "form.h"

namespace forms {

Control::Control(Form& form, std::string name, std::string caption, Rect rect, int tabIndex)
    : name_(std::move(name)), form_(&form) {
  props_.caption = std::move(caption);
  props_.rect = rect;
  props_.tabIndex = tabIndex;
  form.registerControl(this);
}

Control::Control(Control& container, std::string name, std::string caption, Rect rect, int tabIndex)
    : name_(std::move(name)), form_(container.form_), container_(&container) {
  props_.caption = std::move(caption);
  props_.rect = rect;
  props_.tabIndex = tabIndex;
  container.addChild(this);
  form_->registerControl(this);
}

Control::~Control() {
  if (container_) container_->removeChild(this);
  // Children may outlive their container; clearing the pointer keeps their destructors from
  // calling removeChild() on a destroyed object.
  for (Control* c : children_) c->container_ = nullptr;
  form_->unregisterControl(this);
}

void Control::removeChild(Control* c) {
  children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
}

Application& Control::app() const { return form_->app(); }

int Control::defaultFore() const { return form_->foreColor(); }
int Control::defaultBack() const { return form_->backColor(); }
// A negative value means never set; the kind's colour is then looked up at each call, so it
// follows later changes of the form or settings.
int Control::foreColor() const { return props_.fore >= 0 ? props_.fore : defaultFore(); }
int Control::backColor() const { return props_.back >= 0 ? props_.back : defaultBack(); }

bool Control::shown() const {
  for (const Control* c = this; c; c = c->container_)
    if (!c->props_.visible) return false;
  return true;
}

bool Control::canFocus() const {
  if (!focusableKind() || !props_.tabStop || !shown()) return false;
  // One disabled container is enough to keep the focus out of everything inside it.
  for (const Control* c = this; c; c = c->container_)
    if (!c->props_.enabled) return false;
  return true;
}

bool Control::hasFocus() const { return form_->activeControl() == this; }

void Control::setFocus() {
  // The tab stop is not tested, so a control that the Tab key skips can still take the focus
  // through this call.
  if (!focusableKind() || !shown() || !enabled()) return;
  form_->focusControl(this);
}

char Control::accessKey() const { return accessKeyOf(props_.caption); }

Rect Control::screenRect() const {
  Rect base = container_ ? container_->screenClientRect() : form_->screenClientRect();
  // Offsets add up level by level: form inside at row 2, frame at row 3 with its inside at row 1,
  // control at row 1 gives row 7.
  return {base.row + props_.rect.row, base.col + props_.rect.col, props_.rect.height, props_.rect.width};
}

Rect Control::screenClientRect() const {
  Rect r = screenRect();
  Rect c = clientArea();
  return {r.row + c.row, r.col + c.col, c.height, c.width};
}

void Control::keyDefault(int, int) {}
void Control::charDefault(int) {}
void Control::mouseDown(int, int, int, bool) {}

void Control::mouseUp(int, int, int button, bool inside, bool doubleClick) {
  if (!inside || button != 1) return;
  // A double-click raises onDblClick in place of a second onClick.
  raise(doubleClick ? onDblClick : onClick);
}

void Control::wheel(int lines) {
  if (onWheel) onWheel(lines);
}

void Control::accessKeyPressed() {
  // A control that takes no focus passes it to the next one in the tab order (a label before
  // its text box).
  if (canFocus()) {
    setFocus();
    return;
  }
  // The order is by tab index, then by creation, as the tab key goes.
  const std::vector<Control*>& all = form_->controls();
  // Position in the form's list breaks ties between equal tab indexes, so no two controls rank the
  // same.
  auto rank = [&](const Control* c) {
    return std::pair<int, long>(c->tabIndex(), std::find(all.begin(), all.end(), c) - all.begin());
  };
  Control* best = nullptr;
  // Keeps the lowest rank above this one: from (2, 5), candidate (2, 7) beats (3, 0). There is no
  // wrap to the start, so the last control passes the focus nowhere.
  for (Control* c : all)
    if (c != this && c->canFocus() && rank(c) > rank(this) && (!best || rank(c) < rank(best))) best = c;
  if (best) best->setFocus();
}

void Control::focusChanged(bool gained) { raise(gained ? onGotFocus : onLostFocus); }

void Control::saveDesign() {
  design_ = props_;
  designSaved_ = true;
}

void Control::restoreDesign() {
  // Before the first save there is nothing to restore, and the constructor's values stay.
  if (designSaved_) props_ = design_;
}

int Control::drawCaption(Canvas& canvas, int row, int col, const std::string& caption, uint8_t attr,
                         const DrawContext& ctx, bool marks, bool enabled) {
  ShownCaption s = showCaption(caption, marks);
  if (!enabled) s.accessIndex = -1;
  int hl = ctx.settings.colour(setting::Highlight);
  uint8_t keyAttr = hl == 0 ? attr : static_cast<uint8_t>((attr & 0xF0) | hl);
  for (std::size_t i = 0; i < s.text.size(); ++i) {
    bool key = static_cast<int>(i) == s.accessIndex;
    canvas.put(row, col + static_cast<int>(i), static_cast<uint8_t>(s.text[i]), key ? keyAttr : attr, key);
  }
  return col + static_cast<int>(s.text.size());
}

}  // namespace forms
