/*
 * Keeps a form's own state (rectangle, colours, focus, design values, print surface) and passes
 * loading, showing and hiding on to the application. The control and menu lists hold plain
 * pointers that are entered and removed through the register and unregister calls, and hit
 * testing, tab order and drawing all walk the control list. The print surface follows the inside
 * of the window, so a change of rectangle resizes it. Drawing goes from back to front: window,
 * title, print surface, then controls with their children.
 */
#include "form.h"

#include <algorithm>

#include "application.h"
#include "button.h"
#include "caption_text.h"
#include "control.h"
#include "menu.h"

namespace forms {

Form::Form(Application& app, std::string name, FormKind kind, Rect rect, std::string caption)
    : app_(&app), name_(std::move(name)), kind_(kind), caption_(std::move(caption)), rect_(rect) {
  // A frame ignores the rectangle it was given and covers the whole screen; setRect leaves it that
  // way.
  if (kind_ == FormKind::Frame) rect_ = {0, 0, kScreenRows, kScreenCols};
  Rect c = screenClientRect();
  surface_.resize(c.height, c.width);
}

Form::~Form() { app_->forget(*this); }

bool Form::load() { return app_->load(*this); }
bool Form::unload() { return app_->unload(*this); }
void Form::show() { app_->show(*this); }
void Form::hide() { app_->hide(*this); }
void Form::showModal() { app_->showModal(*this); }
void Form::refresh() { app_->refresh(); }

void Form::setRect(const Rect& r) {
  if (kind_ == FormKind::Frame) return;
  rect_ = r;
  Rect c = screenClientRect();
  surface_.resize(c.height, c.width);
}

void Form::cls() { surface_.clear(makeAttr(fore_, back_)); }
void Form::print(std::string_view text) { surface_.print(text, makeAttr(fore_, back_)); }
void Form::endLine() { surface_.endLine(); }

Rect Form::screenRect() const {
  // A child form at row 0 stands on screen row 2, just below the menu bar.
  if (kind_ == FormKind::Child) return {rect_.row + kWorkAreaTop, rect_.col, rect_.height, rect_.width};
  return rect_;
}

Rect Form::screenClientRect() const {
  if (kind_ == FormKind::Frame) return {kWorkAreaTop, 0, kScreenRows - kWorkAreaTop, kScreenCols};
  Rect r = screenRect();
  return borderStyle_ == 0 ? r : r.inner();
}

Control* Form::control(std::string_view name) const {
  for (Control* c : controls_)
    if (c->name() == name) return c;
  return nullptr;
}

namespace {
// The visible control of the list under a screen cell, searching from the last one created (on
// top); a container's controls are above it.
Control* controlAtIn(const std::vector<Control*>& list, int row, int col) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Control* c = *it;
    if (!c->visible() || !c->screenRect().contains(row, col)) continue;
    // A container's children are searched only when the cell lies in the container itself, so a
    // part of a child that sticks out of it cannot be hit.
    if (Control* inner = controlAtIn(c->children(), row, col)) return inner;
    return c;
  }
  return nullptr;
}
}  // namespace

Control* Form::controlAt(int row, int col) const {
  std::vector<Control*> top;
  // Contained controls are left out here because the search reaches them through their container.
  for (Control* c : controls_)
    if (!c->container()) top.push_back(c);
  return controlAtIn(top, row, col);
}

Menu* Form::menu(std::string_view name) const {
  for (Menu* title : menus_) {
    if (title->name() == name) return title;
    for (Menu* item : title->items())
      if (item->name() == name) return item;
  }
  return nullptr;
}

Button* Form::defaultButton() const {
  for (Control* c : controls_)
    if (auto* b = dynamic_cast<Button*>(c); b && b->isDefault()) return b;
  return nullptr;
}

Button* Form::cancelButton() const {
  for (Control* c : controls_)
    if (auto* b = dynamic_cast<Button*>(c); b && b->isCancel()) return b;
  return nullptr;
}

Control* Form::nextInTabOrder(const Control* from, bool backwards) const {
  std::vector<Control*> order;
  // The starting control stays in the list even when it cannot take the focus, because its place
  // marks where the search begins; the loops below skip it as a result.
  for (Control* c : controls_)
    if (c->canFocus() || c == from) order.push_back(c);
  if (order.empty()) return nullptr;
  // The sort is stable, so controls with equal tab indexes keep their order of creation.
  std::stable_sort(order.begin(), order.end(),
                   [](const Control* a, const Control* b) { return a->tabIndex() < b->tabIndex(); });
  auto it = std::find(order.begin(), order.end(), from);
  if (it == order.end()) {
    // Without a known starting point the search gives the first control that can take the focus,
    // or the last one when going backwards.
    for (Control* c : backwards ? std::vector<Control*>(order.rbegin(), order.rend()) : order)
      if (c->canFocus()) return c;
    return nullptr;
  }
  auto n = static_cast<long>(order.size());
  long i = it - order.begin();
  for (long step = 1; step <= n; ++step) {
    // The second "+ n" and "% n" keep the index in range going backwards: with n = 3, i = 0 and
    // step 1, -1 % 3 is -1, which becomes 2. At step n the search is back at the starting control,
    // so a lone focusable control yields itself.
    long j = ((i + (backwards ? -step : step)) % n + n) % n;
    Control* c = order[static_cast<std::size_t>(j)];
    if (c->canFocus()) return c;
  }
  return nullptr;
}

void Form::registerControl(Control* c) { controls_.push_back(c); }

void Form::unregisterControl(Control* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  // The focus must not keep pointing at a control that has left the form; no lost-focus event is
  // raised here.
  if (focused_ == c) focused_ = nullptr;
}

void Form::registerMenu(Menu* m) { menus_.push_back(m); }
void Form::unregisterMenu(Menu* m) { menus_.erase(std::remove(menus_.begin(), menus_.end(), m), menus_.end()); }

void Form::focusControl(Control* c) {
  if (focused_ == c) return;
  Control* old = focused_;
  // The new focus is stored before either control is told, so a handler that asks for the active
  // control sees the new one, and one that moves the focus again is not overwritten.
  focused_ = c;
  if (old) old->focusChanged(false);
  // A lost-focus handler may have moved the focus on; only announce it when it stayed.
  if (c && focused_ == c) c->focusChanged(true);
}

// The first call stores the present values as the design, and each later call puts them back.
// Menus decide for themselves which of the two to do. In both cases the focus is dropped without
// events and the print surface is cleared.
void Form::saveOrRestoreDesign() {
  if (!designSaved_) {
    design_ = {caption_, rect_, fore_, back_, borderStyle_, mousePointer_, windowState_};
    for (Control* c : controls_) c->saveDesign();
    designSaved_ = true;
  } else {
    caption_ = design_.caption;
    fore_ = design_.fore;
    back_ = design_.back;
    borderStyle_ = design_.borderStyle;
    mousePointer_ = design_.mousePointer;
    windowState_ = design_.windowState;
    setRect(design_.rect);
    for (Control* c : controls_) c->restoreDesign();
  }
  for (Menu* m : menus_) m->saveOrRestoreDesign();
  focused_ = nullptr;
  Rect cr = screenClientRect();
  // The first pass does not go through setRect, and for a frame setRect does nothing, so the
  // surface is sized here for every case. Clearing comes last because it uses the restored
  // colours.
  surface_.resize(cr.height, cr.width);
  cls();
}

bool Form::previewKey(int keyCode, int shift, int) {
  if (!arrowsMoveFocus_ || shift != 0) return false;
  const bool back = keyCode == key::Up || keyCode == key::Left;
  if (!back && keyCode != key::Down && keyCode != key::Right) return false;
  // The arrow key counts as handled even when no control can take the focus.
  if (Control* next = nextInTabOrder(activeControl(), back)) next->setFocus();
  return true;
}

namespace {
void drawControl(const Control& c, Canvas& parent, const Rect& parentClientScreen, const DisplaySettings& settings,
                 bool active, const Form& form) {
  if (!c.visible()) return;
  Rect r = c.screenRect();
  // Screen positions are turned into positions relative to the parent canvas by subtracting its
  // origin.
  Canvas canvas = parent.sub({r.row - parent.originRow(), r.col - parent.originCol(), r.height, r.width});
  DrawContext ctx{settings, c.hasFocus(), active, form.foreColor(), form.backColor()};
  c.draw(canvas, ctx);
  if (c.children().empty()) return;
  Rect cr = c.screenClientRect();
  // The children draw on a canvas cut to the container's client area, after the container itself,
  // so they appear on top of it.
  Canvas inner = parent.sub({cr.row - parent.originRow(), cr.col - parent.originCol(), cr.height, cr.width});
  for (const Control* child : c.children()) drawControl(*child, inner, cr, settings, active, form);
  (void)parentClientScreen;
}
}  // namespace

void Form::draw(Canvas& screen, bool active) const {
  const DisplaySettings& settings = app_->settings();
  Rect r = screenRect();
  Canvas win = screen.sub(r);
  uint8_t body = makeAttr(fore_, back_);
  win.fill({0, 0, r.height, r.width}, ' ', body);
  if (borderStyle_ != 0 && kind_ != FormKind::Frame) {
    uint8_t line = makeAttr(settings.colour(setting::Border), back_);
    win.box({0, 0, r.height, r.width}, borderStyle_ == 2 ? Line::Double : Line::Single, line);
    uint8_t title =
        active ? makeAttr(settings.colour(setting::TitleText), settings.colour(setting::TitleBack))
               : makeAttr(settings.colour(setting::InactiveTitleText), settings.colour(setting::InactiveTitleBack));
    // The title row is painted over the top line of the box, so the order of these two steps
    // matters.
    win.fill({0, 0, 1, r.width}, ' ', title);
    // A title too long for the window keeps its end (a file name, what happened to it).
    std::string cap = shortenKeepingEnd(caption_, r.width - 2);
    // Centres the caption: 10 characters in a window 40 wide start at column 15. Shortening to the
    // width less 2 keeps the start from going negative in a normal window.
    win.text(0, (r.width - static_cast<int>(cap.size())) / 2, cap, title);
  }
  Rect cr = screenClientRect();
  Canvas client = screen.sub(cr);
  surface_.draw(client);
  for (const Control* c : controls_)
    if (!c->container()) drawControl(*c, client, cr, settings, active, *this);
}

}  // namespace forms
