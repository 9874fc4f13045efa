/*
 * Fills its area, draws the border, then sets the caption into the top line with a blank on either
 * side.
 */
#include "frame.h"

namespace forms {

void Frame::draw(Canvas& canvas, const DrawContext& ctx) const {
  uint8_t a = attr();
  canvas.fill({0, 0, height(), width()}, ' ', a);
  canvas.box({0, 0, height(), width()}, Line::Single, a);
  if (!caption().empty()) {
    canvas.put(0, 1, ' ', a);
    int end = drawCaption(canvas, 0, 2, caption(), a, ctx);
    canvas.put(0, end, ' ', a);
  }
}

}  // namespace forms
