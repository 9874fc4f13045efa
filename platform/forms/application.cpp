#include "application.h"

#include <algorithm>

#include "button.h"
#include "caption_text.h"
#include "control.h"
#include "input_box.h"
#include "menu.h"
#include "message_box.h"
#include "run_error.h"

namespace forms {

namespace {
constexpr int kIconWidth = 19;
constexpr int kAltKey = 18;
constexpr int kMaxBatch = 256;

// Restores a stack to its size on leaving a scope, also when a handler throws.
struct ModalGuard {
  std::vector<Form*>& stack;
  std::size_t size;
  ~ModalGuard() { stack.resize(size); }
};
}  // namespace

Application::Application(Display& display, const platform::Clock& clock, FileSystem* fileSystem)
    : display_(&display), clock_(&clock), fileSystem_(fileSystem) {}

Application::~Application() = default;

FileSystem& Application::fileSystem() const {
  if (!fileSystem_) throw platform::RunError(platform::kDeviceUnavailable);
  return *fileSystem_;
}

Form* Application::frame() const {
  for (Form* f : forms_)
    if (f->kind() == FormKind::Frame) return f;
  return nullptr;
}

Form* Application::findForm(std::string_view name) const {
  for (Form* f : forms_)
    if (f->name() == name) return f;
  return nullptr;
}

int Application::formCount() const {
  return static_cast<int>(std::count_if(forms_.begin(), forms_.end(), [](const Form* f) { return f->counted(); }));
}

bool Application::load(Form& form) {
  if (form.loaded()) return true;
  form.saveOrRestoreDesign();
  form.markLoaded(true);
  form.setVisibleFlag(false);
  forms_.push_back(&form);
  if (form.onLoad) form.onLoad();
  return form.loaded();
}

void Application::forget(Form& form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  modal_.erase(std::remove(modal_.begin(), modal_.end(), &form), modal_.end());
  if (menu_.owner == &form) closeMenu();
  if (mouse_.capturedForm == &form) mouse_.captured = nullptr, mouse_.capturedForm = nullptr;
  form.markLoaded(false);
}

bool Application::unload(Form& form) {
  if (!form.loaded()) return true;
  if (form.kind() == FormKind::Frame) {
    bool refused = false;
    std::vector<Form*> children;
    for (Form* f : forms_)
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
  if (menu_.owner == &form) closeMenu();
}

void Application::activate(Form& form) {
  auto it = std::find(forms_.begin(), forms_.end(), &form);
  if (it == forms_.end()) return;
  forms_.erase(it);
  forms_.push_back(&form);
}

void Application::showModal(Form& form) {
  show(form);
  if (!form.loaded() || !form.visible()) return;
  ModalGuard guard{modal_, modal_.size()};
  modal_.push_back(&form);
  closeMenu();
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
// Which form is where.

std::vector<Form*> Application::drawOrder() const {
  std::vector<Form*> out;
  for (Form* f : forms_)
    if (f->kind() == FormKind::Frame) out.push_back(f);
  for (Form* f : forms_)
    if (f->kind() == FormKind::Child) out.push_back(f);
  for (Form* f : forms_)
    if (f->kind() == FormKind::TopLevel && std::find(modal_.begin(), modal_.end(), f) == modal_.end()) out.push_back(f);
  for (Form* f : modal_)
    if (f->loaded()) out.push_back(f);
  return out;
}

Form* Application::activeForm() const {
  if (!modal_.empty()) return modal_.back();
  std::vector<Form*> order = drawOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Form* f = *it;
    if (f->kind() == FormKind::Frame || !f->visible() || f->windowState() == WindowState::Minimized) continue;
    return f;
  }
  Form* fr = frame();
  return fr && fr->visible() ? fr : nullptr;
}

Form* Application::menuBarForm() const {
  if (!modal_.empty()) return modal_.back()->menus().empty() ? nullptr : modal_.back();
  Form* fr = frame();
  if (fr && fr->visible()) return fr->menus().empty() ? nullptr : fr;
  Form* a = activeForm();
  if (a && !a->menus().empty()) return a;
  return nullptr;
}

int Application::menuBarRow(const Form& owner) const { return owner.kind() == FormKind::Frame ? 1 : 0; }

namespace {
// Minimised child forms stand as small title bars along the bottom row of the work area.
Rect iconRect(int index) {
  int perRow = kScreenCols / (kIconWidth + 1);
  return {kScreenRows - 1 - index / perRow, (index % perRow) * (kIconWidth + 1), 1, kIconWidth};
}
}  // namespace

Form* Application::formAt(int row, int col) const {
  std::vector<Form*> order = drawOrder();
  int icon = 0;
  std::vector<std::pair<Form*, Rect>> icons;
  for (Form* f : order)
    if (f->kind() == FormKind::Child && f->visible() && f->windowState() == WindowState::Minimized)
      icons.emplace_back(f, iconRect(icon++));
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Form* f = *it;
    if (!f->visible() || f->kind() == FormKind::Frame) continue;
    if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
      for (auto& [form, r] : icons)
        if (form == f && r.contains(row, col)) return f;
      continue;
    }
    if (f->screenRect().contains(row, col)) return f;
  }
  Form* fr = frame();
  return fr && fr->visible() ? fr : nullptr;
}

Control* Application::controlAt(Form& form, int row, int col) const {
  // The last control created is on top; a container's children are above it.
  std::function<Control*(const std::vector<Control*>&)> search = [&](const std::vector<Control*>& list) -> Control* {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      Control* c = *it;
      if (!c->visible() || !c->screenRect().contains(row, col)) continue;
      if (Control* inner = search(c->children())) return inner;
      return c;
    }
    return nullptr;
  };
  std::vector<Control*> top;
  for (Control* c : form.controls())
    if (!c->container()) top.push_back(c);
  return search(top);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

std::vector<int> Application::menuTitleColumns(const Form& owner) const {
  std::vector<int> cols;
  int col = 0;
  for (const Menu* m : owner.menus()) {
    cols.push_back(col);
    if (m->visible()) col += static_cast<int>(showCaption(m->label()).text.size()) + 2;
  }
  return cols;
}

void Application::drawMenuBar(Canvas& screen, const Form& owner, int row) const {
  uint8_t bar = makeAttr(settings_.colour(setting::MenuText), settings_.colour(setting::MenuBack));
  uint8_t sel = makeAttr(settings_.colour(setting::MenuSelText), settings_.colour(setting::MenuSelBack));
  uint8_t off = makeAttr(settings_.colour(setting::DisabledText), settings_.colour(setting::MenuBack));
  screen.fill({row, 0, 1, kScreenCols}, ' ', bar);
  std::vector<int> cols = menuTitleColumns(owner);
  DrawContext ctx{settings_, false, true, 0, 7};
  for (std::size_t i = 0; i < owner.menus().size(); ++i) {
    const Menu* m = owner.menus()[i];
    if (!m->visible()) continue;
    bool hot = menu_.open && menu_.owner == &owner && menu_.title == static_cast<int>(i);
    uint8_t a = hot ? sel : (m->enabled() ? bar : off);
    int len = static_cast<int>(showCaption(m->label()).text.size());
    screen.fill({row, cols[i], 1, len + 2}, ' ', a);
    ShownCaption s = showCaption(m->label());
    int hl = settings_.colour(setting::Highlight);
    // The access-key letter is underlined always, and coloured too while the title is not
    // highlighted.
    for (int k = 0; k < len; ++k)
      screen.put(row, cols[i] + 1 + k, static_cast<uint8_t>(s.text[static_cast<std::size_t>(k)]),
                 (k == s.accessIndex && hl != 0 && !hot) ? static_cast<uint8_t>((a & 0xF0) | hl) : a,
                 k == s.accessIndex);
  }
  (void)ctx;
}

Rect Application::menuDropRect() const {
  if (!menu_.open || !menu_.owner) return {};
  const Menu* title = menu_.owner->menus()[static_cast<std::size_t>(menu_.title)];
  int labelWidth = 0, keyWidth = 0, rows = 0;
  for (const Menu* item : title->items()) {
    if (!item->visible()) continue;
    ++rows;
    labelWidth = std::max(labelWidth, static_cast<int>(showCaption(item->label()).text.size()));
    keyWidth = std::max(keyWidth, static_cast<int>(item->shortcutText().size()));
  }
  if (rows == 0) return {};
  int width = labelWidth + (keyWidth ? keyWidth + 3 : 0) + 4;
  int col = menuTitleColumns(*menu_.owner)[static_cast<std::size_t>(menu_.title)];
  col = std::min(col, kScreenCols - width);
  return {menuBarRow(*menu_.owner) + 1, std::max(0, col), rows + 2, width};
}

void Application::drawMenuDrop(Canvas& screen) const {
  Rect r = menuDropRect();
  if (r.empty()) return;
  const Menu* title = menu_.owner->menus()[static_cast<std::size_t>(menu_.title)];
  uint8_t body = makeAttr(settings_.colour(setting::MenuText), settings_.colour(setting::MenuBack));
  uint8_t sel = makeAttr(settings_.colour(setting::MenuSelText), settings_.colour(setting::MenuSelBack));
  uint8_t off = makeAttr(settings_.colour(setting::DisabledText), settings_.colour(setting::MenuBack));
  int hl = settings_.colour(setting::Highlight);
  screen.fill(r, ' ', body);
  screen.box(r, Line::Single, body);
  int row = r.row + 1;
  int index = 0;
  for (const Menu* item : title->items()) {
    if (!item->visible()) {
      ++index;
      continue;
    }
    if (item->separator()) {
      screen.put(row, r.col, 0xC3, body);
      for (int c = r.col + 1; c < r.col + r.width - 1; ++c) screen.put(row, c, 0xC4, body);
      screen.put(row, r.col + r.width - 1, 0xB4, body);
    } else {
      bool hot = index == menu_.item;
      uint8_t a = hot ? sel : (item->enabled() ? body : off);
      screen.fill({row, r.col + 1, 1, r.width - 2}, ' ', a);
      if (item->checked()) screen.put(row, r.col + 1, 0xFB, a);
      ShownCaption s = showCaption(item->label());
      for (std::size_t k = 0; k < s.text.size(); ++k) {
        bool key = static_cast<int>(k) == s.accessIndex;
        screen.put(row, r.col + 2 + static_cast<int>(k), static_cast<uint8_t>(s.text[k]),
                   (key && hl != 0 && !hot && item->enabled()) ? static_cast<uint8_t>((a & 0xF0) | hl) : a, key);
      }
      std::string sc = item->shortcutText();
      screen.text(row, r.col + r.width - 2 - static_cast<int>(sc.size()), sc, a);
    }
    ++row;
    ++index;
  }
}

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
    drawMenuBar(screen, *fr, 1);
    int desk = settings_.colour(setting::Desktop);
    screen.fill({kWorkAreaTop, 0, kScreenRows - kWorkAreaTop, kScreenCols}, ' ', makeAttr(desk, desk));
  }
  int icon = 0;
  for (Form* f : drawOrder()) {
    if (f->kind() == FormKind::Frame || !f->visible()) continue;
    if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
      Rect r = iconRect(icon++);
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
    if (Form* owner = menuBarForm()) drawMenuBar(screen, *owner, 0);
  if (active && active->activeControl()) {
    Control* c = active->activeControl();
    DrawContext ctx{settings_, true, true, active->foreColor(), active->backColor()};
    c->drawOverlay(screen, ctx);
  }
  if (menu_.open) {
    drawMenuDrop(screen);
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

void Application::openMenu(Form& owner, int title) {
  int n = static_cast<int>(owner.menus().size());
  if (n == 0) return;
  // Skip hidden titles.
  for (int i = 0; i < n; ++i) {
    int t = ((title + i) % n + n) % n;
    if (owner.menus()[static_cast<std::size_t>(t)]->visible()) {
      title = t;
      break;
    }
  }
  menu_.open = true;
  menu_.owner = &owner;
  menu_.title = title;
  menu_.item = -1;
  moveMenuItem(1);
}

void Application::moveMenuItem(int step) {
  const Menu* title = menu_.owner->menus()[static_cast<std::size_t>(menu_.title)];
  int n = static_cast<int>(title->items().size());
  if (n == 0) {
    menu_.item = -1;
    return;
  }
  int i = menu_.item;
  for (int tries = 0; tries < n; ++tries) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : ((i + step) % n + n) % n;
    if (title->items()[static_cast<std::size_t>(i)]->selectable()) {
      menu_.item = i;
      return;
    }
  }
}

bool Application::tryShortcut(const KeyInput& k) {
  Form* owner = menuBarForm();
  if (!owner || k.keyCode == 0) return false;
  for (Menu* title : owner->menus())
    for (Menu* item : title->items())
      if (item->shortcut().keyCode == k.keyCode && item->shortcut().shift == k.shift && item->selectable() &&
          title->visible() && title->enabled()) {
        closeMenu();
        item->click();
        return true;
      }
  return false;
}

bool Application::handleMenuKey(const KeyInput& k) {
  Form& owner = *menu_.owner;
  Menu* title = owner.menus()[static_cast<std::size_t>(menu_.title)];
  int n = static_cast<int>(owner.menus().size());
  if (k.keyCode == key::Escape || k.keyCode == key::F10 || k.keyCode == kAltKey) {
    closeMenu();
    return true;
  }
  if (tryShortcut(k)) return true;
  switch (k.keyCode) {
    case key::Left:
    case key::Right: {
      int step = k.keyCode == key::Left ? -1 : 1;
      int t = menu_.title;
      for (int i = 0; i < n; ++i) {
        t = ((t + step) % n + n) % n;
        if (owner.menus()[static_cast<std::size_t>(t)]->visible()) break;
      }
      openMenu(owner, t);
      return true;
    }
    case key::Up:
      moveMenuItem(-1);
      return true;
    case key::Down:
      moveMenuItem(1);
      return true;
    case key::Enter: {
      Menu* chosen = title->items().empty() ? title : (menu_.item >= 0 ? title->items()[static_cast<std::size_t>(menu_.item)] : nullptr);
      closeMenu();
      if (chosen && chosen->enabled()) chosen->click();
      return true;
    }
    default:
      break;
  }
  int c = k.charCode ? k.charCode : ((k.shift & kAltMask) ? k.keyCode : 0);
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c > 0 && c < 128) {
    for (Menu* item : title->items())
      if (item->selectable() && item->accessKey() == static_cast<char>(c)) {
        closeMenu();
        item->click();
        return true;
      }
    for (int i = 0; i < n; ++i)
      if (owner.menus()[static_cast<std::size_t>(i)]->visible() && owner.menus()[static_cast<std::size_t>(i)]->accessKey() == static_cast<char>(c)) {
        openMenu(owner, i);
        return true;
      }
  }
  return true;
}

bool Application::tryAccessKey(Form& form, char letter) {
  for (Control* c : form.controls()) {
    if (!c->shown() || !c->enabled() || c->accessKey() != letter) continue;
    c->accessKeyPressed();
    return true;
  }
  return false;
}

void Application::handleKey(const KeyInput& k) {
  if (menu_.open) {
    handleMenuKey(k);
    return;
  }
  Form* target = activeForm();
  Control* focused = target ? target->activeControl() : nullptr;
  if (focused && focused->capturesInput()) {
    int code = k.keyCode;
    if (code && focused->onKeyDown) focused->onKeyDown(code, k.shift);
    if (code) focused->keyDefault(code, k.shift);
    else if (k.charCode) focused->charDefault(k.charCode);
    return;
  }
  if ((k.keyCode == key::F10 && k.shift == 0) || (k.keyCode == kAltKey && k.charCode == 0)) {
    if (Form* owner = menuBarForm()) {
      openMenu(*owner, 0);
      return;
    }
  }
  if (tryShortcut(k)) return;
  if (!target) return;
  if (target->previewKey(k.keyCode, k.shift, k.charCode)) return;
  bool letterKey = (k.keyCode >= key::A && k.keyCode <= key::A + 25) || (k.keyCode >= key::Digit0 && k.keyCode <= key::Digit0 + 9);
  if ((k.shift & kAltMask) && !(k.shift & kCtrlMask) && letterKey) {
    char letter = static_cast<char>(k.keyCode);
    if (Form* owner = menuBarForm()) {
      for (std::size_t i = 0; i < owner->menus().size(); ++i)
        if (owner->menus()[i]->visible() && owner->menus()[i]->enabled() && owner->menus()[i]->accessKey() == letter) {
          openMenu(*owner, static_cast<int>(i));
          return;
        }
    }
    if (tryAccessKey(*target, letter)) return;
  }
  if (k.keyCode == key::Tab && !(k.shift & (kCtrlMask | kAltMask))) {
    if (Control* next = target->nextInTabOrder(focused, (k.shift & kShiftMask) != 0)) next->setFocus();
    return;
  }
  int code = k.keyCode;
  if (code) {
    if (focused) {
      if (focused->onKeyDown) focused->onKeyDown(code, k.shift);
    } else if (target->onKeyDown) {
      target->onKeyDown(code, k.shift);
    }
  }
  if (!target->loaded()) return;
  bool stillFocused = focused && target->activeControl() == focused;
  if (code == key::Enter && k.shift == 0) {
    if (focused && focused->isButton()) {
      if (stillFocused) static_cast<Button*>(focused)->press();
      return;
    }
    if (Button* d = target->defaultButton(); d && d->shown() && d->enabled()) {
      d->press();
      return;
    }
  } else if (code == key::Escape && k.shift == 0) {
    if (Button* x = target->cancelButton(); x && x->shown() && x->enabled()) {
      x->press();
      return;
    }
  } else if (code && stillFocused) {
    focused->keyDefault(code, k.shift);
  }
  int ch = k.charCode;
  if (ch == 0 || !target->loaded()) return;
  if (focused) {
    if (target->activeControl() != focused) return;
    if (focused->onKeyPress) focused->onKeyPress(ch);
    if (ch && target->loaded() && target->activeControl() == focused) focused->charDefault(ch);
  } else if (target->onKeyPress) {
    target->onKeyPress(ch);
  }
}

bool Application::handleMenuMouse(const MouseInput& m) {
  Form* owner = menu_.open ? menu_.owner : menuBarForm();
  if (!owner) return false;
  int barRow = menuBarRow(*owner);
  if (m.action == MouseAction::Press && m.row == barRow) {
    std::vector<int> cols = menuTitleColumns(*owner);
    for (std::size_t i = 0; i < owner->menus().size(); ++i) {
      const Menu* t = owner->menus()[i];
      int len = static_cast<int>(showCaption(t->label()).text.size()) + 2;
      if (t->visible() && m.col >= cols[i] && m.col < cols[i] + len) {
        if (menu_.open && menu_.title == static_cast<int>(i)) closeMenu();
        else if (t->items().empty()) { closeMenu(); owner->menus()[i]->click(); }
        else openMenu(*owner, static_cast<int>(i));
        return true;
      }
    }
    if (menu_.open) closeMenu();
    return true;
  }
  if (!menu_.open) return false;
  Rect r = menuDropRect();
  if (r.contains(m.row, m.col)) {
    int row = r.row + 1;
    const Menu* title = owner->menus()[static_cast<std::size_t>(menu_.title)];
    for (std::size_t i = 0; i < title->items().size(); ++i) {
      Menu* item = title->items()[i];
      if (!item->visible()) continue;
      if (row == m.row && item->selectable()) {
        menu_.item = static_cast<int>(i);
        if (m.action == MouseAction::Release) {
          closeMenu();
          item->click();
        }
      }
      ++row;
    }
    return true;
  }
  if (m.action == MouseAction::Press) closeMenu();
  return m.action != MouseAction::Move;
}

void Application::handleMouse(const MouseInput& m) {
  if (handleMenuMouse(m)) return;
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
      Form* f = formAt(m.row, m.col);
      if (!modal_.empty() && f != modal_.back()) return;
      if (!f) return;
      if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
        f->setWindowState(WindowState::Normal);
        activate(*f);
        return;
      }
      if (f->kind() != FormKind::Frame) activate(*f);
      Control* c = controlAt(*f, m.row, m.col);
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
        Form* f = formAt(m.row, m.col);
        if (!f || (!modal_.empty() && f != modal_.back())) return;
        c = controlAt(*f, m.row, m.col);
      }
      if (!c || !c->enabled() || !c->onMouseMove) return;
      float x, y;
      toClient(c, x, y);
      c->onMouseMove(mouse_.captured ? buttonBit : 0, m.shift, x, y);
      return;
    }
    case MouseAction::WheelUp:
    case MouseAction::WheelDown: {
      Form* f = formAt(m.row, m.col);
      if (!f || (!modal_.empty() && f != modal_.back())) return;
      Control* c = controlAt(*f, m.row, m.col);
      if (c && c->enabled()) c->wheel(m.action == MouseAction::WheelUp ? -3 : 3);
      return;
    }
  }
}

}  // namespace forms
