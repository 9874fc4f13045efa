// An option button: "( ) Caption", "(*) Caption" when selected. The option buttons directly
// inside one container (the form, a frame or a picture box) form a group in which exactly one
// is selected: selecting one clears the others. Selecting raises the click event, whether the
// user selected it (mouse, space bar, access key) or the program (setValue(true)).
#pragma once

#include "control.h"

namespace forms {

class OptionButton : public Control {
 public:
  using Control::Control;

  bool value() const { return value_; }
  // Selecting clears the others of the group and raises click; clearing raises nothing.
  void setValue(bool on);

  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void charDefault(int charCode) override;
  void mouseUp(int row, int col, int button, bool inside, bool doubleClick) override;
  void accessKeyPressed() override;
  bool focusableKind() const override { return true; }
  void saveDesign() override;
  void restoreDesign() override;

 private:
  bool value_ = false;
  bool designValue_ = false;
};

}  // namespace forms
