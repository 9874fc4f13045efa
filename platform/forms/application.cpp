#include "application.h"

#include <algorithm>

#include "button.h"
#include "caption_text.h"
#include "control.h"
#include "input_box.h"
#include "message_box.h"
#include "run_error.h"

namespace forms {

namespace {
constexpr int kMaxBatch = 256;

// Restores a stack to its size on leaving a scope, also when a handler throws.
struct ModalGuard {
  FormStack& stack;
  std::size_t depth;
  ~ModalGuard() { stack.setModalDepth(depth); }
};
}  // namespace

Application::Application(Display& display, const platform::Clock& clock, FileSystem* fileSystem)
    : display_(&display), clock_(&clock), fileSystem_(fileSystem) {}

Application::~Application() = default;

Form* Application::frame() const { return forms_.frame(); }
Form* Application::findForm(std::string_view name) const { return forms_.find(name); }
int Application::formCount() const { return forms_.count(); }
Form* Application::activeForm() const { return forms_.active(); }
Form* Application::menuBarForm() const { return forms_.menuBarOwner(); }

FileSystem& Application::fileSystem() const {
  if (!fileSystem_) throw platform::RunError(platform::kDeviceUnavailable);
  return *fileSystem_;
}




bool Application::load(Form& form) {
  if (form.loaded()) return true;
  form.saveOrRestoreDesign();
  form.markLoaded(true);
  form.setVisibleFlag(false);
  forms_.add(form);
  if (form.onLoad) form.onLoad();
  return form.loaded();
}

void Application::forget(Form& form) {
  forms_.remove(form);
  menuBar_.forget(form);
  if (mouse_.capturedForm == &form) mouse_.captured = nullptr, mouse_.capturedForm = nullptr;
  form.markLoaded(false);
}

bool Application::unload(Form& form) {
  if (!form.loaded()) return true;
  if (form.kind() == FormKind::Frame) {
    bool refused = false;
    std::vector<Form*> children;
    for (Form* f : forms_.forms())
      if (f->kind() == FormKind::Child) children.push_back(f);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if ((*it)->loaded() && !unload(**it)) refused = true;
    if (refused) return false;
  }
  bool cancel = false;
  if (form.onUnload) form.onUnload(cancel);
  if (cancel) return false;
  if (!form.loaded()) return true;
  form.setVisibleFlag(false);
  form.forgetFocus();
  forget(form);
  return true;
}

void Application::show(Form& form) {
  if (!form.loaded() && !load(form)) return;
  form.setVisibleFlag(true);
  activate(form);
  if (!form.activeControl())
    if (Control* first = form.nextInTabOrder(nullptr)) first->setFocus();
}

void Application::hide(Form& form) {
  form.setVisibleFlag(false);
  menuBar_.forget(form);
}

void Application::activate(Form& form) {
  forms_.raise(form);
}

void Application::showModal(Form& form) {
  show(form);
  if (!form.loaded() || !form.visible()) return;
  ModalGuard guard{forms_, forms_.modalDepth()};
  forms_.pushModal(form);
  menuBar_.close();
  runModalLoop(form);
}

void Application::runModalLoop(Form& form) {
  while (form.loaded() && form.visible()) {
    refresh();
    pollAndHandle(std::chrono::milliseconds(kIdleWaitMs));
  }
}

bool Application::pollAndHandle(std::chrono::milliseconds wait) {
  std::optional<InputEvent> ev = display_->waitInput(wait);
  if (!ev) return false;
  handleInput(*ev);
  return true;
}

int Application::dispatch() {
  refresh();
  if (pollAndHandle(std::chrono::milliseconds(kIdleWaitMs)))
    for (int i = 1; i < kMaxBatch && pollAndHandle(std::chrono::milliseconds(0)); ++i) {
    }
  refresh();
  return formCount();
}

int Application::messageBox(std::string_view text, int type, std::string_view title) {
  MessageBoxForm box(*this, text, type, title);
  return box.run();
}

std::string Application::inputBox(std::string_view prompt, std::string_view title, std::string_view defaultText) {
  InputBoxForm box(*this, prompt, title, defaultText);
  return box.run();
}

void Application::hideScreen() {
  if (!display_->suspended()) display_->suspend();
}

void Application::showScreen() {
  if (display_->suspended()) display_->resume();
  refresh();
}

void Application::refresh() {
  compose();
  if (!display_->suspended()) display_->present(image_);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void Application::compose() {
  image_ = ScreenImage{};
  Canvas screen(image_);
  Form* fr = frame();
  Form* active = activeForm();
  bool frameShown = fr && fr->visible();
  if (frameShown) {
    uint8_t title = makeAttr(settings_.colour(setting::TitleText), settings_.colour(setting::TitleBack));
    screen.fill({0, 0, 1, kScreenCols}, ' ', title);
    std::string cap = shortenKeepingEnd(fr->caption(), kScreenCols);
    screen.text(0, (kScreenCols - static_cast<int>(cap.size())) / 2, cap, title);
    menuBar_.drawBar(screen, *fr, 1);
    int desk = settings_.colour(setting::Desktop);
    screen.fill({kWorkAreaTop, 0, kScreenRows - kWorkAreaTop, kScreenCols}, ' ', makeAttr(desk, desk));
  }
  int icon = 0;
  for (Form* f : forms_.drawOrder()) {
    if (f->kind() == FormKind::Frame || !f->visible()) continue;
    if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
      Rect r = FormStack::iconRect(icon++);
      uint8_t a = makeAttr(settings_.colour(setting::InactiveTitleText), settings_.colour(setting::InactiveTitleBack));
      screen.fill(r, ' ', a);
      screen.put(r.row, r.col, 0xF0, a);
      screen.text(r.row, r.col + 2, f->caption().substr(0, static_cast<std::size_t>(r.width - 3)), a);
      continue;
    }
    // A child form is clipped to the work area.
    if (f->kind() == FormKind::Child && frameShown) {
      Canvas work = screen.sub({kWorkAreaTop, 0, kScreenRows - kWorkAreaTop, kScreenCols});
      Canvas top = work.sub({-kWorkAreaTop, 0, kScreenRows, kScreenCols});
      f->draw(top, f == active);
    } else {
      f->draw(screen, f == active);
    }
  }
  if (!frameShown)
    if (Form* owner = menuBarForm()) menuBar_.drawBar(screen, *owner, 0);
  if (active && active->activeControl()) {
    Control* c = active->activeControl();
    DrawContext ctx{settings_, true, true, active->foreColor(), active->backColor()};
    c->drawOverlay(screen, ctx);
  }
  if (menuBar_.isOpen()) {
    menuBar_.drawDrop(screen);
    image_.cursorVisible = false;
  }
}

// ---------------------------------------------------------------------------------------------
// Input.

void Application::handleInput(const InputEvent& event) {
  if (display_->suspended()) return;
  if (const auto* k = std::get_if<KeyInput>(&event)) handleKey(*k);
  else if (const auto* m = std::get_if<MouseInput>(&event)) handleMouse(*m);
}

bool Application::tryAccessKey(Form& form, char letter) {
  for (Control* c : form.controls()) {
    if (!c->shown() || !c->enabled() || c->accessKey() != letter) continue;
    c->accessKeyPressed();
    return true;
  }
  return false;
}

// Keys take these steps in turn; the first step that takes a key ends its way. An open menu
// takes every key, then a control whose drop-down is open; then the menu bar's keys (F10, Alt,
// the items' shortcuts), the form's preview, Alt+letter access keys and Tab, before the key
// events of the focused control (or of the form when no control has the focus) and Enter and Esc
// for the default and cancel buttons; what is left is the focused control's own handling.
void Application::handleKey(const KeyInput& k) {
  if (menuBar_.isOpen()) {
    menuBar_.handleOpenKey(k, menuBarForm());
    return;
  }
  Form* target = activeForm();
  Control* focused = target ? target->activeControl() : nullptr;
  if (focused && focused->capturesInput()) {
    keyToCapturingControl(k, *focused);
    return;
  }
  if (menuBar_.openByKey(k, menuBarForm()) || menuBar_.tryShortcut(k, menuBarForm())) return;
  if (!target || target->previewKey(k.keyCode, k.shift, k.charCode)) return;
  if (altLetterKey(k, *target) || tabKey(k, *target, focused)) return;
  int code = raiseKeyDown(k, *target, focused);
  if (!target->loaded()) return;
  bool stillFocused = focused && target->activeControl() == focused;
  if ((code == key::Enter || code == key::Escape) && k.shift == 0) {
    if (pressDefaultOrCancel(code, *target, focused, stillFocused)) return;
  } else if (code && stillFocused) {
    focused->keyDefault(code, k.shift);
  }
  typeCharacter(k.charCode, *target, focused);
}

void Application::keyToCapturingControl(const KeyInput& k, Control& focused) {
  int code = k.keyCode;
  if (code && focused.onKeyDown) focused.onKeyDown(code, k.shift);
  if (code) focused.keyDefault(code, k.shift);
  else if (k.charCode) focused.charDefault(k.charCode);
}

bool Application::altLetterKey(const KeyInput& k, Form& target) {
  bool letterKey =
      (k.keyCode >= key::A && k.keyCode <= key::A + 25) || (k.keyCode >= key::Digit0 && k.keyCode <= key::Digit0 + 9);
  if (!(k.shift & kAltMask) || (k.shift & kCtrlMask) || !letterKey) return false;
  char letter = static_cast<char>(k.keyCode);
  return menuBar_.openByAccessKey(letter, menuBarForm()) || tryAccessKey(target, letter);
}

bool Application::tabKey(const KeyInput& k, Form& target, Control* focused) {
  if (k.keyCode != key::Tab || (k.shift & (kCtrlMask | kAltMask))) return false;
  if (Control* next = target.nextInTabOrder(focused, (k.shift & kShiftMask) != 0)) next->setFocus();
  return true;
}

int Application::raiseKeyDown(const KeyInput& k, Form& target, Control* focused) {
  int code = k.keyCode;
  if (!code) return code;
  if (focused) {
    if (focused->onKeyDown) focused->onKeyDown(code, k.shift);
  } else if (target.onKeyDown) {
    target.onKeyDown(code, k.shift);
  }
  return code;
}

bool Application::pressDefaultOrCancel(int code, Form& target, Control* focused, bool stillFocused) {
  if (code == key::Enter && focused && focused->answersEnter()) {
    if (stillFocused) focused->defaultAction();
    return true;
  }
  Button* b = code == key::Enter ? target.defaultButton() : target.cancelButton();
  if (!b || !b->shown() || !b->enabled()) return false;
  b->press();
  return true;
}

void Application::typeCharacter(int ch, Form& target, Control* focused) {
  if (ch == 0 || !target.loaded()) return;
  if (!focused) {
    if (target.onKeyPress) target.onKeyPress(ch);
    return;
  }
  if (target.activeControl() != focused) return;
  if (focused->onKeyPress) focused->onKeyPress(ch);
  if (ch && target.loaded() && target.activeControl() == focused) focused->charDefault(ch);
}

void Application::handleMouse(const MouseInput& m) {
  if (menuBar_.handleMouse(m, menuBarForm())) return;
  Form* active = activeForm();
  Control* focused = active ? active->activeControl() : nullptr;
  if (focused && focused->capturesInput() && m.action != MouseAction::Move) {
    bool inside = focused->overlayContains(m.row, m.col);
    if (inside || m.action == MouseAction::Press) {
      focused->overlayMouse(m.row, m.col, m.action == MouseAction::Press);
      if (inside || !focused->screenRect().contains(m.row, m.col)) return;
    }
  }
  int buttonBit = m.button == 1 ? 1 : (m.button == 2 ? 2 : 4);
  auto toClient = [&](Control* c, float& x, float& y) {
    Rect cr = c->screenClientRect();
    x = static_cast<float>(m.col - cr.col);
    y = static_cast<float>(m.row - cr.row);
  };
  switch (m.action) {
    case MouseAction::Press: {
      long long now = clock_->steadyMilliseconds();
      bool dbl = now - mouse_.lastPressMs <= kDoubleClickMs && m.row == mouse_.lastRow && m.col == mouse_.lastCol;
      mouse_.lastPressMs = dbl ? -1000000 : now;
      mouse_.lastRow = m.row;
      mouse_.lastCol = m.col;
      mouse_.doubleClick = dbl;
      mouse_.captured = nullptr;
      mouse_.capturedForm = nullptr;
      Form* f = forms_.formAt(m.row, m.col);
      if (!forms_.answersMouse(f)) return;
      if (!f) return;
      if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
        f->setWindowState(WindowState::Normal);
        activate(*f);
        return;
      }
      if (f->kind() != FormKind::Frame) activate(*f);
      Control* c = f->controlAt(m.row, m.col);
      if (!c || !c->enabled()) {
        if (f->onClick && f->screenClientRect().contains(m.row, m.col)) f->onClick();
        return;
      }
      for (Control* p = c->container(); p; p = p->container())
        if (!p->enabled()) return;
      if (c->canFocus()) c->setFocus();
      if (!f->loaded()) return;
      mouse_.captured = c;
      mouse_.capturedForm = f;
      float x, y;
      toClient(c, x, y);
      if (c->onMouseMove) c->onMouseMove(buttonBit, m.shift, x, y);
      Rect cr = c->screenClientRect();
      if (mouse_.captured == c) c->mouseDown(m.row - cr.row, m.col - cr.col, m.button, dbl);
      return;
    }
    case MouseAction::Release: {
      Control* c = mouse_.captured;
      mouse_.captured = nullptr;
      mouse_.capturedForm = nullptr;
      if (!c) return;
      Rect cr = c->screenClientRect();
      c->mouseUp(m.row - cr.row, m.col - cr.col, m.button, c->screenRect().contains(m.row, m.col), mouse_.doubleClick);
      return;
    }
    case MouseAction::Move: {
      Control* c = mouse_.captured;
      if (!c) {
        Form* f = forms_.formAt(m.row, m.col);
        if (!f || !forms_.answersMouse(f)) return;
        c = f->controlAt(m.row, m.col);
      }
      if (!c || !c->enabled() || !c->onMouseMove) return;
      float x, y;
      toClient(c, x, y);
      c->onMouseMove(mouse_.captured ? buttonBit : 0, m.shift, x, y);
      return;
    }
    case MouseAction::WheelUp:
    case MouseAction::WheelDown: {
      Form* f = forms_.formAt(m.row, m.col);
      if (!f || !forms_.answersMouse(f)) return;
      Control* c = f->controlAt(m.row, m.col);
      if (c && c->enabled()) c->wheel(m.action == MouseAction::WheelUp ? -3 : 3);
      return;
    }
  }
}

}  // namespace forms
