#include "key_router.h"

#include "button.h"
#include "control.h"
#include "form.h"
#include "form_stack.h"
#include "menu_bar.h"

namespace forms {

namespace {
// Alt with a control's access key: the first shown, enabled control with that key takes it.
bool pressAccessKey(Form& form, char letter) {
  for (Control* c : form.controls()) {
    if (!c->shown() || !c->enabled() || c->accessKey() != letter) continue;
    c->accessKeyPressed();
    return true;
  }
  return false;
}

// Whether a typed character is wanted where the key goes.
bool typingExpected(const Form* target, const Control* focused) {
  if (!target) return false;
  if (target->expectsTyping && target->expectsTyping()) return true;
  return focused && focused->takesTypedText();
}
}  // namespace

// The steps of the header, in their order.
void KeyRouter::handle(const KeyInput& typed) {
  Form* target = forms_->active();
  Control* focused = target ? target->activeControl() : nullptr;
  KeyInput k = typed;
  if (k.metaKeyCode != 0 && (menuBar_->isOpen() || !typingExpected(target, focused))) {
    // The character a terminal sends for Alt+key with the eighth bit set: that Alt key.
    k = KeyInput{k.metaKeyCode, k.metaShift, 0};
  }
  if (menuBar_->isOpen()) {
    menuBar_->handleOpenKey(k, forms_->menuBarOwner());
    return;
  }
  if (focused && focused->capturesInput()) {
    keyToCapturingControl(k, *focused);
    return;
  }
  Form* barOwner = forms_->menuBarOwner();
  if (menuBar_->openByKey(k, barOwner) || menuBar_->tryShortcut(k, barOwner)) return;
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

void KeyRouter::keyToCapturingControl(const KeyInput& k, Control& focused) {
  int code = k.keyCode;
  if (code && focused.onKeyDown) focused.onKeyDown(code, k.shift);
  if (code) focused.keyDefault(code, k.shift);
  else if (k.charCode) focused.charDefault(k.charCode);
}

bool KeyRouter::altLetterKey(const KeyInput& k, Form& target) {
  bool letterKey =
      (k.keyCode >= key::A && k.keyCode <= key::A + 25) || (k.keyCode >= key::Digit0 && k.keyCode <= key::Digit0 + 9);
  if (!(k.shift & kAltMask) || (k.shift & kCtrlMask) || !letterKey) return false;
  char letter = static_cast<char>(k.keyCode);
  return menuBar_->openByAccessKey(letter, forms_->menuBarOwner()) || pressAccessKey(target, letter);
}

bool KeyRouter::tabKey(const KeyInput& k, Form& target, Control* focused) {
  if (k.keyCode != key::Tab || (k.shift & (kCtrlMask | kAltMask))) return false;
  if (Control* next = target.nextInTabOrder(focused, (k.shift & kShiftMask) != 0)) next->setFocus();
  return true;
}

int KeyRouter::raiseKeyDown(const KeyInput& k, Form& target, Control* focused) {
  int code = k.keyCode;
  if (!code) return code;
  if (focused) {
    if (focused->onKeyDown) focused->onKeyDown(code, k.shift);
  } else if (target.onKeyDown) {
    target.onKeyDown(code, k.shift);
  }
  return code;
}

bool KeyRouter::pressDefaultOrCancel(int code, Form& target, Control* focused, bool stillFocused) {
  if (code == key::Enter && focused && focused->answersEnter()) {
    if (stillFocused) focused->defaultAction();
    return true;
  }
  Button* b = code == key::Enter ? target.defaultButton() : target.cancelButton();
  if (!b || !b->shown() || !b->enabled()) return false;
  b->press();
  return true;
}

void KeyRouter::typeCharacter(int ch, Form& target, Control* focused) {
  if (ch == 0 || !target.loaded()) return;
  if (!focused) {
    if (target.onKeyPress) target.onKeyPress(ch);
    return;
  }
  if (target.activeControl() != focused) return;
  if (focused->onKeyPress) focused->onKeyPress(ch);
  if (ch && target.loaded() && target.activeControl() == focused) focused->charDefault(ch);
}

}  // namespace forms
