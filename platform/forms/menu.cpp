#include "menu.h"

#include <algorithm>

#include "caption_text.h"
#include "display.h"
#include "form.h"

namespace forms {

Shortcut parseShortcut(const std::string& text) {
  std::string t = upperAscii(text);
  Shortcut s;
  for (;;) {
    if (t.rfind("CTRL+", 0) == 0) {
      s.shift |= kCtrlMask;
      t.erase(0, 5);
    } else if (t.rfind("SHIFT+", 0) == 0) {
      s.shift |= kShiftMask;
      t.erase(0, 6);
    } else if (t.rfind("ALT+", 0) == 0) {
      s.shift |= kAltMask;
      t.erase(0, 4);
    } else {
      break;
    }
  }
  if (t.size() == 1 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= '0' && t[0] <= '9'))) {
    s.keyCode = t[0];
  } else if (t.size() >= 2 && t[0] == 'F' &&
             std::all_of(t.begin() + 1, t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int n = std::stoi(t.substr(1));
    if (n >= 1 && n <= 12) s.keyCode = key::F1 + n - 1;
  } else if (t == "DEL" || t == "DELETE") {
    s.keyCode = key::Delete;
  } else if (t == "INS" || t == "INSERT") {
    s.keyCode = key::Insert;
  }
  if (s.keyCode == 0) s.shift = 0;
  return s;
}

Menu::Menu(Form& form, std::string name, std::string caption) : name_(std::move(name)), form_(&form) {
  setCaption(std::move(caption));
  form.registerMenu(this);
}

Menu::Menu(Menu& parent, std::string name, std::string caption)
    : name_(std::move(name)), form_(parent.form_), parent_(&parent) {
  setCaption(std::move(caption));
  parent.items_.push_back(this);
}

Menu::~Menu() {
  if (parent_) {
    auto& v = parent_->items_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  } else {
    form_->unregisterMenu(this);
  }
}

void Menu::setCaption(std::string c) {
  caption_ = std::move(c);
  std::string sc = shortcutText();
  if (!sc.empty()) shortcut_ = parseShortcut(sc);
}

std::string Menu::label() const {
  auto tab = caption_.find('\t');
  return tab == std::string::npos ? caption_ : caption_.substr(0, tab);
}

std::string Menu::shortcutText() const {
  auto tab = caption_.find('\t');
  return tab == std::string::npos ? std::string() : caption_.substr(tab + 1);
}

char Menu::accessKey() const { return accessKeyOf(label()); }

void Menu::click() {
  if (parent_ && !selectable()) return;
  if (onClick) onClick();
}

void Menu::saveOrRestoreDesign() {
  if (!designSaved_) {
    design_ = {caption_, enabled_, visible_, checked_, shortcut_};
    designSaved_ = true;
  } else {
    caption_ = design_.caption;
    enabled_ = design_.enabled;
    visible_ = design_.visible;
    checked_ = design_.checked;
    shortcut_ = design_.shortcut;
  }
  for (Menu* m : items_) m->saveOrRestoreDesign();
}

}  // namespace forms
