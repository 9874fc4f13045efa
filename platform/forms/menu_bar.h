// The menu bar: the titles of one form's menus along a screen row, and the drop-down of the
// title that is open.
//
// The application decides whose menus the bar shows (the owner: the modal form, else the shown
// frame, else the active form) and passes that form in; the bar keeps which title and which item
// are open, answers the keys and the mouse for them, clicks the chosen item and draws itself.
// A menu opens on the owner it is given and stays with that form until it closes.
//
// Keys with a menu open (every key is the menu's then): Esc, F10 and Alt alone close it, Left
// and Right move between the visible titles, Up and Down between the selectable items, Enter
// chooses the item (or a title without items), a letter chooses the item with that access key
// or else opens the title with it. An item's shortcut clicks it with the menu open or not.
// Mouse: a press on a title opens it (again: closes it; a title without items is clicked), an
// item is chosen as the pointer passes over it and clicked on the release, a press anywhere
// else closes the menu.
#pragma once

#include "canvas.h"
#include "display.h"
#include "display_settings.h"

namespace forms {

class Form;
class Menu;

class MenuBar {
 public:
  explicit MenuBar(const DisplaySettings& settings) : settings_(&settings) {}

  bool isOpen() const { return open_; }
  // Opens the title (or, when it is hidden, the next visible one) of the owner's menus with its
  // first selectable item chosen. An owner without menus opens nothing.
  void open(Form& owner, int title);
  void close();
  // A form that hides or goes away takes its open menu with it.
  void forget(const Form& form) {
    if (owner_ == &form) close();
  }

  // A key while a menu is open; barOwner's shortcuts still apply.
  void handleOpenKey(const KeyInput& k, Form* barOwner);
  // F10, or Alt alone: opens barOwner's first title. False when the key is not one of them or
  // there is no bar.
  bool openByKey(const KeyInput& k, Form* barOwner);
  // Alt+letter: opens barOwner's visible, enabled title with that access key.
  bool openByAccessKey(char letter, Form* barOwner);
  // A shortcut of one of barOwner's items: closes the menu and clicks the item.
  bool tryShortcut(const KeyInput& k, Form* barOwner);
  // The mouse on the bar (barOwner's, or the open menu's owner's) or on the open drop-down;
  // false when the event is not the menu's.
  bool handleMouse(const MouseInput& m, Form* barOwner);

  // The bar of the owner's titles on the given screen row (the open title highlighted).
  void drawBar(Canvas& screen, const Form& owner, int row) const;
  // The open drop-down, when a menu is open.
  void drawDrop(Canvas& screen) const;
  // The screen row of an owner's bar: below the frame's title row; the top row for other forms.
  static int barRow(const Form& owner);

 private:
  void moveItem(int step);
  void moveTitle(int step);
  void choose(Menu& item);
  void chooseOpenItem();
  void chooseByLetter(const KeyInput& k);
  bool pressOnBar(const MouseInput& m, Form& owner);
  bool mouseOnDrop(const MouseInput& m, Form& owner);
  void drawItem(Canvas& screen, const Rect& r, int row, int index) const;
  Rect dropRect() const;

  const DisplaySettings* settings_;
  bool open_ = false;
  Form* owner_ = nullptr;
  int title_ = 0;
  int item_ = -1;
};

}  // namespace forms
