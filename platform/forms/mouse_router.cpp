#include "mouse_router.h"

#include "control.h"
#include "form.h"
#include "form_stack.h"

namespace forms {

namespace {
// So far in the past that no following press falls within the double-click time.
constexpr long long kNoPress = -1000000;

// The button bit of the mouse-move event: 1 left, 2 right, 4 middle.
int buttonBit(const MouseInput& m) { return m.button == 1 ? 1 : (m.button == 2 ? 2 : 4); }

// Raises the control's mouse-move event at the pointer, in cells of its inside.
void raiseMouseMove(Control& c, const MouseInput& m, int button) {
  Rect cr = c.screenClientRect();
  c.onMouseMove(button, m.shift, static_cast<float>(m.col - cr.col), static_cast<float>(m.row - cr.row));
}
}  // namespace

void MouseRouter::forget(const Form& form) {
  if (capturedForm_ == &form) releaseCapture();
}

void MouseRouter::releaseCapture() {
  captured_ = nullptr;
  capturedForm_ = nullptr;
}

void MouseRouter::handle(const MouseInput& m) {
  if (toOpenDropDown(m)) return;
  switch (m.action) {
    case MouseAction::Press: press(m); return;
    case MouseAction::Release: release(m); return;
    case MouseAction::Move: move(m); return;
    case MouseAction::WheelUp:
    case MouseAction::WheelDown: wheel(m); return;
  }
}

bool MouseRouter::toOpenDropDown(const MouseInput& m) {
  Form* active = forms_->active();
  Control* focused = active ? active->activeControl() : nullptr;
  // Moves skip the drop-down and take the normal path.
  if (!focused || !focused->capturesInput() || m.action == MouseAction::Move) return false;
  bool inside = focused->overlayContains(m.row, m.col);
  if (!inside && m.action != MouseAction::Press) return false;
  focused->overlayMouse(m.row, m.col, m.action == MouseAction::Press);
  // A press outside the drop-down is still reported to it, then used up, unless it is on the
  // control itself, which goes on to get a normal press.
  return inside || !focused->screenRect().contains(m.row, m.col);
}

bool MouseRouter::notePress(const MouseInput& m) {
  long long now = clock_->steadyMilliseconds();
  bool dbl = now - lastPressMs_ <= kDoubleClickMs && m.row == lastRow_ && m.col == lastCol_;
  // A double-click clears the time, so a third press starts anew: presses at 1000, 1300 and 1500
  // ms on one cell count as single, double, single.
  lastPressMs_ = dbl ? kNoPress : now;
  lastRow_ = m.row;
  lastCol_ = m.col;
  doubleClick_ = dbl;
  return dbl;
}

void MouseRouter::press(const MouseInput& m) {
  bool dbl = notePress(m);
  releaseCapture();
  Form* f = forms_->formAt(m.row, m.col);
  if (!f || !forms_->answersMouse(f)) return;
  if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
    f->setWindowState(WindowState::Normal);
    forms_->raise(*f);
    return;
  }
  if (f->kind() != FormKind::Frame) forms_->raise(*f);
  Control* c = f->controlAt(m.row, m.col);
  // A disabled control counts as the form's background, so the form's own click is raised.
  if (!c || !c->enabled()) {
    if (f->onClick && f->screenClientRect().contains(m.row, m.col)) f->onClick();
    return;
  }
  // A disabled container at any level blocks the press, though the control itself is enabled.
  for (Control* p = c->container(); p; p = p->container())
    if (!p->enabled()) return;
  pressControl(*f, *c, m, dbl);
}

void MouseRouter::pressControl(Form& form, Control& c, const MouseInput& m, bool doubleClick) {
  if (c.canFocus()) c.setFocus();
  // Checked after setFocus, so a form unloaded by the focus change captures nothing.
  if (!form.loaded()) return;
  captured_ = &c;
  capturedForm_ = &form;
  if (c.onMouseMove) raiseMouseMove(c, m, buttonBit(m));
  Rect cr = c.screenClientRect();
  // The move handler may have ended the capture, in which case the press goes no further.
  if (captured_ == &c) c.mouseDown(m.row - cr.row, m.col - cr.col, m.button, doubleClick);
}

void MouseRouter::release(const MouseInput& m) {
  Control* c = captured_;
  // The capture ends before mouseUp, so whatever that call sets off starts without an old capture.
  releaseCapture();
  if (!c) return;
  Rect cr = c->screenClientRect();
  c->mouseUp(m.row - cr.row, m.col - cr.col, m.button, c->screenRect().contains(m.row, m.col), doubleClick_);
}

void MouseRouter::move(const MouseInput& m) {
  Control* c = captured_ ? captured_ : controlUnder(m);
  if (!c || !c->enabled()) return;
  if (captured_) {
    Rect cr = c->screenClientRect();
    c->mouseDrag(m.row - cr.row, m.col - cr.col);
    if (captured_ != c) return;
  }
  if (!c->onMouseMove) return;
  raiseMouseMove(*c, m, captured_ ? buttonBit(m) : 0);
}

void MouseRouter::wheel(const MouseInput& m) {
  Control* c = controlUnder(m);
  if (c && c->enabled()) c->wheel(m.action == MouseAction::WheelUp ? -3 : 3);
}

Control* MouseRouter::controlUnder(const MouseInput& m) const {
  Form* f = forms_->formAt(m.row, m.col);
  if (!f || !forms_->answersMouse(f)) return nullptr;
  return f->controlAt(m.row, m.col);
}

}  // namespace forms
