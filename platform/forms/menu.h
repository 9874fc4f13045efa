// Menus: titles on a form's menu bar and the items (and separators) under them.
//
// A caption "-" makes a separator. Text after a tab in an item's caption is its shortcut, shown
// right-aligned in the drop-down ("E&xit\tCtrl+F4"); the shortcut key is read from that text
// ("Ctrl+", "Shift+", "Alt+" before F1-F12, Del, Ins or a letter or digit) unless one is set.
// Pressing the shortcut clicks the item whenever the form's menu bar applies, with the menu
// open or not.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace forms {

class Form;

struct Shortcut {
  int keyCode = 0;  // 0: none
  int shift = 0;
  bool operator==(const Shortcut&) const = default;
};

// The key named by a shortcut text ("Ctrl+F4"); keyCode 0 when the text names none.
Shortcut parseShortcut(const std::string& text);

class Menu {
 public:
  // A title on the form's menu bar.
  Menu(Form& form, std::string name, std::string caption);
  // An item under a title.
  Menu(Menu& parent, std::string name, std::string caption);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& name() const { return name_; }
  Form& form() const { return *form_; }
  Menu* parent() const { return parent_; }
  const std::vector<Menu*>& items() const { return items_; }

  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);
  // The caption before the tab, and the shortcut text after it.
  std::string label() const;
  std::string shortcutText() const;
  bool separator() const { return caption_ == "-"; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  bool visible() const { return visible_; }
  void setVisible(bool on) { visible_ = on; }
  bool checked() const { return checked_; }
  void setChecked(bool on) { checked_ = on; }
  const Shortcut& shortcut() const { return shortcut_; }
  void setShortcut(Shortcut s) { shortcut_ = s; }
  // Can it be chosen now: a visible, enabled item that is no separator?
  bool selectable() const { return visible_ && enabled_ && !separator(); }
  char accessKey() const;

  // Raises the click (for items: only when selectable).
  void click();
  std::function<void()> onClick;

  void saveOrRestoreDesign();

 private:
  struct Design {
    std::string caption;
    bool enabled, visible, checked;
    Shortcut shortcut;
  };
  std::string name_;
  Form* form_;
  Menu* parent_ = nullptr;
  std::vector<Menu*> items_;
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  Shortcut shortcut_;
  Design design_{};
  bool designSaved_ = false;
};

}  // namespace forms
