#include "menu_bar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "caption_text.h"
#include "form.h"
#include "menu.h"

namespace forms {

namespace {
// The key code of Alt pressed alone, where the terminal reports it.
constexpr int kAltKey = 18;

// The screen column of each title on the bar; a hidden title takes no room.
std::vector<int> titleColumns(const Form& owner) {
  // Hidden titles get an entry too, so the indexes match owner.menus(). A title takes its text
  // plus a blank on either side: with texts of 4 and 6 characters the columns are 0 and 6, and a
  // third title would start at 14.
  std::vector<int> cols;
  int col = 0;
  for (const Menu* m : owner.menus()) {
    cols.push_back(col);
    if (m->visible()) col += static_cast<int>(showCaption(m->label()).text.size()) + 2;
  }
  return cols;
}

Menu* titleAt(const Form& owner, int index) { return owner.menus()[static_cast<std::size_t>(index)]; }
}  // namespace

int MenuBar::barRow(const Form& owner) { return owner.kind() == FormKind::Frame ? 1 : 0; }

void MenuBar::open(Form& owner, int title) {
  int n = static_cast<int>(owner.menus().size());
  if (n == 0) return;
  // Skip hidden titles.
  for (int i = 0; i < n; ++i) {
    // Adding n before the second % keeps the index in range for a negative title. With 3 titles
    // and title 2 hidden, i = 1 gives 0.
    int t = ((title + i) % n + n) % n;
    if (titleAt(owner, t)->visible()) {
      title = t;
      break;
    }
  }
  open_ = true;
  owner_ = &owner;
  title_ = title;
  // Starting from no item makes moveItem(1) begin at index 0; when nothing is selectable, item_
  // stays -1.
  item_ = -1;
  moveItem(1);
}

void MenuBar::close() {
  open_ = false;
  owner_ = nullptr;
  title_ = 0;
  item_ = -1;
}

// Wraps round at both ends and tries at most n items, so a menu with nothing selectable leaves
// item_ as it was. With 4 items, a step of -1 from item 0 gives (-1 + 4) % 4 = 3.
void MenuBar::moveItem(int step) {
  const Menu* title = titleAt(*owner_, title_);
  int n = static_cast<int>(title->items().size());
  if (n == 0) {
    item_ = -1;
    return;
  }
  int i = item_;
  for (int tries = 0; tries < n; ++tries) {
    // With no item chosen yet, a step down enters at the top and a step up at the bottom.
    i = i < 0 ? (step > 0 ? 0 : n - 1) : ((i + step) % n + n) % n;
    if (title->items()[static_cast<std::size_t>(i)]->selectable()) {
      item_ = i;
      return;
    }
  }
}

void MenuBar::moveTitle(int step) {
  Form& owner = *owner_;
  int n = static_cast<int>(owner.menus().size());
  int t = title_;
  for (int i = 0; i < n; ++i) {
    t = ((t + step) % n + n) % n;
    if (titleAt(owner, t)->visible()) break;
  }
  // Going through open starts the new title at its first selectable item.
  open(owner, t);
}

void MenuBar::choose(Menu& item) {
  // Closing comes before the click, so the item's handler runs with no menu open and nothing here
  // overwrites a menu it opens.
  close();
  item.click();
}

// ---------------------------------------------------------------------------------------------
// Keys.

bool MenuBar::tryShortcut(const KeyInput& k, Form* barOwner) {
  // Key code 0 is turned away so that it cannot match an item whose shortcut code is 0.
  if (!barOwner || k.keyCode == 0) return false;
  for (Menu* title : barOwner->menus())
    for (Menu* item : title->items())
      if (item->shortcut().keyCode == k.keyCode && item->shortcut().shift == k.shift && item->selectable() &&
          title->visible() && title->enabled()) {
        choose(*item);
        return true;
      }
  return false;
}

bool MenuBar::openByKey(const KeyInput& k, Form* barOwner) {
  bool menuKey = (k.keyCode == key::F10 && k.shift == 0) || (k.keyCode == kAltKey && k.charCode == 0);
  if (!menuKey || !barOwner) return false;
  open(*barOwner, 0);
  return true;
}

bool MenuBar::openByAccessKey(char letter, Form* barOwner) {
  if (!barOwner) return false;
  for (std::size_t i = 0; i < barOwner->menus().size(); ++i) {
    const Menu* title = barOwner->menus()[i];
    // The letter is compared without a change of case, so it must come in the form accessKey()
    // returns.
    if (title->visible() && title->enabled() && title->accessKey() == letter) {
      open(*barOwner, static_cast<int>(i));
      return true;
    }
  }
  return false;
}

void MenuBar::handleOpenKey(const KeyInput& k, Form* barOwner) {
  if (k.keyCode == key::Escape || k.keyCode == key::F10 || k.keyCode == kAltKey) {
    close();
    return;
  }
  // Shortcuts go before the menu's own keys, so an item with a shortcut on an arrow or Enter gets
  // that key first.
  if (tryShortcut(k, barOwner)) return;
  switch (k.keyCode) {
    case key::Left:
    case key::Right: moveTitle(k.keyCode == key::Left ? -1 : 1); return;
    case key::Up:
    case key::Down: moveItem(k.keyCode == key::Up ? -1 : 1); return;
    case key::Enter: chooseOpenItem(); return;
    default: chooseByLetter(k);
  }
}

void MenuBar::chooseOpenItem() {
  Menu* title = titleAt(*owner_, title_);
  Menu* chosen = title;
  // A title without items stands for itself; otherwise the current item is taken, or nothing when
  // item_ is -1. This must happen before close resets owner_, title_ and item_.
  if (!title->items().empty()) chosen = item_ >= 0 ? title->items()[static_cast<std::size_t>(item_)] : nullptr;
  close();
  if (chosen && chosen->enabled()) chosen->click();
}

void MenuBar::chooseByLetter(const KeyInput& k) {
  // When no character came with the key, Alt lets the key code stand in for it. Lower case is then
  // raised, so 'f' (102) becomes 'F' (70).
  int c = k.charCode ? k.charCode : ((k.shift & kAltMask) ? k.keyCode : 0);
  if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
  if (c <= 0 || c >= 128) return;
  Form& owner = *owner_;
  // Items of the open menu go before titles, so a letter they share picks the item.
  for (Menu* item : titleAt(owner, title_)->items())
    if (item->selectable() && item->accessKey() == static_cast<char>(c)) {
      choose(*item);
      return;
    }
  int n = static_cast<int>(owner.menus().size());
  for (int i = 0; i < n; ++i)
    if (titleAt(owner, i)->visible() && titleAt(owner, i)->accessKey() == static_cast<char>(c)) {
      open(owner, i);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// Mouse.

bool MenuBar::handleMouse(const MouseInput& m, Form* barOwner) {
  // An open menu keeps the mouse on its own form's bar, even when barOwner is another form by now.
  Form* owner = open_ ? owner_ : barOwner;
  if (!owner) return false;
  if (m.action == MouseAction::Press && m.row == barRow(*owner)) return pressOnBar(m, *owner);
  if (!open_) return false;
  return mouseOnDrop(m, *owner);
}

bool MenuBar::pressOnBar(const MouseInput& m, Form& owner) {
  std::vector<int> cols = titleColumns(owner);
  for (std::size_t i = 0; i < owner.menus().size(); ++i) {
    Menu* t = owner.menus()[i];
    int len = static_cast<int>(showCaption(t->label()).text.size()) + 2;
    // The end column is exclusive: a title of 4 characters at column 0 answers columns 0 to 5, its
    // blanks included.
    if (!t->visible() || m.col < cols[i] || m.col >= cols[i] + len) continue;
    if (open_ && title_ == static_cast<int>(i)) {
      close();
    } else if (t->items().empty()) {
      close();
      t->click();
    } else {
      open(owner, static_cast<int>(i));
    }
    return true;
  }
  if (open_) close();
  return true;
}

bool MenuBar::mouseOnDrop(const MouseInput& m, Form& owner) {
  Rect r = dropRect();
  // The release after a press on a title falls on the bar row, outside this rectangle; it is used
  // up without closing the menu. Moves outside are passed on.
  if (!r.contains(m.row, m.col)) {
    if (m.action == MouseAction::Press) close();
    return m.action != MouseAction::Move;
  }
  // Rows start below the top border and advance for visible items alone, as in drawDrop. With the
  // second of three items hidden and r.row 1, the first is on row 2 and the third on row 3.
  int row = r.row + 1;
  const Menu* title = titleAt(owner, title_);
  for (std::size_t i = 0; i < title->items().size(); ++i) {
    Menu* item = title->items()[i];
    if (!item->visible()) continue;
    if (row == m.row && item->selectable()) {
      item_ = static_cast<int>(i);
      if (m.action == MouseAction::Release) {
        choose(*item);
        return true;
      }
    }
    ++row;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void MenuBar::drawBar(Canvas& screen, const Form& owner, int row) const {
  const DisplaySettings& s = *settings_;
  uint8_t bar = makeAttr(s.colour(setting::MenuText), s.colour(setting::MenuBack));
  uint8_t sel = makeAttr(s.colour(setting::MenuSelText), s.colour(setting::MenuSelBack));
  uint8_t off = makeAttr(s.colour(setting::DisabledText), s.colour(setting::MenuBack));
  int hl = s.colour(setting::Highlight);
  screen.fill({row, 0, 1, kScreenCols}, ' ', bar);
  std::vector<int> cols = titleColumns(owner);
  for (std::size_t i = 0; i < owner.menus().size(); ++i) {
    const Menu* m = owner.menus()[i];
    if (!m->visible()) continue;
    bool hot = open_ && owner_ == &owner && title_ == static_cast<int>(i);
    uint8_t a = hot ? sel : (m->enabled() ? bar : off);
    ShownCaption shown = showCaption(m->label());
    int len = static_cast<int>(shown.text.size());
    screen.fill({row, cols[i], 1, len + 2}, ' ', a);
    // The access-key letter of an enabled title is underlined always, and coloured too while the
    // title is not highlighted.
    const int keyIndex = m->enabled() ? shown.accessIndex : -1;
    for (int k = 0; k < len; ++k)
      screen.put(row, cols[i] + 1 + k, static_cast<uint8_t>(shown.text[static_cast<std::size_t>(k)]),
                 (k == keyIndex && hl != 0 && !hot) ? static_cast<uint8_t>((a & 0xF0) | hl) : a, k == keyIndex);
  }
}

// Gives an empty rectangle when no menu is open or the title has no visible items; drawDrop then
// draws nothing.
Rect MenuBar::dropRect() const {
  if (!open_ || !owner_) return {};
  const Menu* title = titleAt(*owner_, title_);
  int labelWidth = 0, keyWidth = 0, rows = 0;
  for (const Menu* item : title->items()) {
    if (!item->visible()) continue;
    ++rows;
    labelWidth = std::max(labelWidth, static_cast<int>(showCaption(item->label()).text.size()));
    keyWidth = std::max(keyWidth, static_cast<int>(item->shortcutText().size()));
  }
  if (rows == 0) return {};
  // The 4 covers two borders and a column inside each; the 3 is the gap before the shortcuts.
  // Labels up to 10 wide and shortcuts up to 6 give 10 + 9 + 4 = 23.
  int width = labelWidth + (keyWidth ? keyWidth + 3 : 0) + 4;
  int col = titleColumns(*owner_)[static_cast<std::size_t>(title_)];
  // A drop-down that would pass the right edge moves left until it fits, but not beyond column 0.
  col = std::min(col, kScreenCols - width);
  return {barRow(*owner_) + 1, std::max(0, col), rows + 2, width};
}

void MenuBar::drawDrop(Canvas& screen) const {
  Rect r = dropRect();
  if (r.empty()) return;
  const Menu* title = titleAt(*owner_, title_);
  uint8_t body = makeAttr(settings_->colour(setting::MenuText), settings_->colour(setting::MenuBack));
  screen.fill(r, ' ', body);
  screen.box(r, Line::Single, body);
  int row = r.row + 1;
  for (std::size_t index = 0; index < title->items().size(); ++index)
    if (title->items()[index]->visible()) drawItem(screen, r, row++, static_cast<int>(index));
}

void MenuBar::drawItem(Canvas& screen, const Rect& r, int row, int index) const {
  const DisplaySettings& s = *settings_;
  const Menu* item = titleAt(*owner_, title_)->items()[static_cast<std::size_t>(index)];
  uint8_t body = makeAttr(s.colour(setting::MenuText), s.colour(setting::MenuBack));
  if (item->separator()) {
    screen.put(row, r.col, 0xC3, body);
    for (int c = r.col + 1; c < r.col + r.width - 1; ++c) screen.put(row, c, 0xC4, body);
    screen.put(row, r.col + r.width - 1, 0xB4, body);
    return;
  }
  uint8_t sel = makeAttr(s.colour(setting::MenuSelText), s.colour(setting::MenuSelBack));
  uint8_t off = makeAttr(s.colour(setting::DisabledText), s.colour(setting::MenuBack));
  int hl = s.colour(setting::Highlight);
  bool hot = index == item_;
  uint8_t a = hot ? sel : (item->enabled() ? body : off);
  screen.fill({row, r.col + 1, 1, r.width - 2}, ' ', a);
  if (item->checked()) screen.put(row, r.col + 1, 0xFB, a);
  ShownCaption shown = showCaption(item->label());
  for (std::size_t k = 0; k < shown.text.size(); ++k) {
    bool key = item->enabled() && static_cast<int>(k) == shown.accessIndex;
    screen.put(row, r.col + 2 + static_cast<int>(k), static_cast<uint8_t>(shown.text[k]),
               (key && hl != 0 && !hot) ? static_cast<uint8_t>((a & 0xF0) | hl) : a, key);
  }
  std::string sc = item->shortcutText();
  screen.text(row, r.col + r.width - 2 - static_cast<int>(sc.size()), sc, a);
}

}  // namespace forms
