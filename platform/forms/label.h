// A label: text that takes no focus. The caption may hold several lines broken by CR LF; a
// line wider than the label breaks at its last blank that fits (or at the width). With a
// border (border style 1) the outer rows and columns are the border and the text stands
// inside. "&" marks an access key that gives the focus to the next control in tab order.
#pragma once

#include "control.h"

namespace forms {

enum class Alignment { Left = 0, Right = 1, Centre = 2 };

class Label : public Control {
 public:
  using Control::Control;

  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a) { alignment_ = a; }
  // With useMnemonic off "&" shows as it stands.
  bool useMnemonic() const { return useMnemonic_; }
  void setUseMnemonic(bool on) { useMnemonic_ = on; }
  // With keepEnd on, a line wider than the label is not broken but shows its end, the cut marked
  // with "..." (a path keeps its drive: "C:\...\SUB\FILE.TXT"), so a deep path shows where it
  // leads.
  bool keepEnd() const { return keepEnd_; }
  void setKeepEnd(bool on) { keepEnd_ = on; }
  // The caption is bytes of data, not text: a terminal without a glyph of its own for a character
  // shows "." for it (see Cell).
  bool showsData() const { return showsData_; }
  void setShowsData(bool on) { showsData_ = on; }
  // The lines as drawn inside the label (after breaking and cutting to its height).
  std::vector<std::string> shownLines() const;

  Rect clientArea() const override;
  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  char accessKey() const override;
  void saveDesign() override;
  void restoreDesign() override;

 private:
  Alignment alignment_ = Alignment::Left;
  bool useMnemonic_ = true;
  bool keepEnd_ = false;
  bool showsData_ = false;
  Alignment designAlignment_ = Alignment::Left;
};

}  // namespace forms
