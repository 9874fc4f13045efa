// The way of a key from the terminal to the handler that takes it.
//
// The steps, in turn; the first step that takes a key ends its way:
//   1. an open menu takes every key (menu_bar.h);
//   2. a control whose drop-down is open takes every key;
//   3. F10, or Alt alone, opens the menu bar; an item's shortcut clicks it;
//   4. the form's preview (message boxes answer to plain letters; arrow keys that move the focus);
//   5. Alt+letter opens the menu title, or presses the control, with that access key;
//   6. Tab and Shift+Tab move the focus in the tab order;
//   7. the key-down event of the focused control, or of the form when no control has the focus
//      (a handler that sets the key code to 0 stops the key's own handling);
//   8. Enter to the focused control that answers Enter (a button), else to the default button;
//      Esc to the cancel button;
//   9. the focused control's own handling of the key, then the key-press event and its own
//      handling of the character the key types (or the form's key-press event).
#pragma once

#include "display.h"

namespace forms {

class Control;
class Form;
class FormStack;
class MenuBar;

class KeyRouter {
 public:
  KeyRouter(FormStack& forms, MenuBar& menuBar) : forms_(&forms), menuBar_(&menuBar) {}

  void handle(const KeyInput& k);

 private:
  void keyToCapturingControl(const KeyInput& k, Control& focused);
  bool altLetterKey(const KeyInput& k, Form& target);
  bool tabKey(const KeyInput& k, Form& target, Control* focused);
  int raiseKeyDown(const KeyInput& k, Form& target, Control* focused);
  bool pressDefaultOrCancel(int code, Form& target, Control* focused, bool stillFocused);
  void typeCharacter(int ch, Form& target, Control* focused);

  FormStack* forms_;
  MenuBar* menuBar_;
};

}  // namespace forms
