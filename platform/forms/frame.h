// A frame: a box with a single-line border and its caption in the top border, which holds other
// controls (they are created with the frame as their container and stand inside its border).
// It takes no focus; its access key gives the focus to the next control in tab order.
#pragma once

#include "control.h"

namespace forms {

class Frame : public Control {
 public:
  using Control::Control;

  Rect clientArea() const override { return {1, 1, height() - 2, width() - 2}; }
  void draw(Canvas& canvas, const DrawContext& ctx) const override;
};

}  // namespace forms
