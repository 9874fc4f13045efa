// A command button: one row ("Caption" between focus marks) or three rows (a box with the
// caption on its middle row). Roles: the default button is pressed by Enter when the focus is
// on no other button; the cancel button by Esc. One of each per form: giving the role to a
// button takes it from the others.
#pragma once

#include "control.h"

namespace forms {

class Button : public Control {
 public:
  using Control::Control;

  bool isDefault() const { return isDefault_; }
  void setDefault(bool on);
  bool isCancel() const { return isCancel_; }
  void setCancel(bool on);
  // Clicks it as a press would (when enabled and shown).
  void press();
  // The result a message box returns when this button answers it (0: none).
  int result = 0;

  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void charDefault(int charCode) override;
  void accessKeyPressed() override;
  bool focusableKind() const override { return true; }
  // Enter on a focused button presses it.
  bool answersEnter() const override { return true; }
  void defaultAction() override { press(); }
  void saveDesign() override;
  void restoreDesign() override;

 protected:
  int defaultFore() const override;
  int defaultBack() const override;

 private:
  bool isDefault_ = false;
  bool isCancel_ = false;
  bool designDefault_ = false;
  bool designCancel_ = false;
};

}  // namespace forms
