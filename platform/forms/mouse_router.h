// The mouse below the menu bar: which control an event reaches, mouse capture and double-clicks.
//
// A control whose drop-down is open takes presses and releases on its drop-down first. A press
// finds the form under the pointer (while a modal form is open only that form answers),
// activates it (restores it when it is a minimised child form's icon), focuses the control under
// the pointer and captures it: moves and the release go to the captured control until the
// button is let go, and a release over it clicks it. A second press within kDoubleClickMs on the
// same cell is a double-click (timed with the injected clock). Without a captured control, moves
// go to the control under the pointer; the wheel scrolls the control under it by three lines.
#pragma once

#include "clock.h"
#include "display.h"

namespace forms {

class Control;
class Form;
class FormStack;

class MouseRouter {
 public:
  static constexpr long long kDoubleClickMs = 400;

  MouseRouter(FormStack& forms, const platform::Clock& clock) : forms_(&forms), clock_(&clock) {}

  void handle(const MouseInput& m);
  // A form that goes away lets go of the control it captured.
  void forget(const Form& form);

 private:
  bool toOpenDropDown(const MouseInput& m);
  bool notePress(const MouseInput& m);
  void press(const MouseInput& m);
  void pressControl(Form& form, Control& c, const MouseInput& m, bool doubleClick);
  void release(const MouseInput& m);
  void move(const MouseInput& m);
  void wheel(const MouseInput& m);
  Control* controlUnder(const MouseInput& m) const;
  void releaseCapture();

  FormStack* forms_;
  const platform::Clock* clock_;
  Control* captured_ = nullptr;
  Form* capturedForm_ = nullptr;
  long long lastPressMs_ = -1000000;
  int lastRow_ = -1, lastCol_ = -1;
  bool doubleClick_ = false;
};

}  // namespace forms
