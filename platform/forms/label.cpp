#include "label.h"

#include "caption_text.h"

namespace forms {

Rect Label::clientArea() const {
  if (borderStyle() != 0) return {1, 1, height() - 2, width() - 2};
  return {0, 0, height(), width()};
}

std::vector<std::string> Label::shownLines() const {
  Rect c = clientArea();
  std::vector<std::string> out;
  for (const std::string& line : splitLines(caption())) {
    std::string visible = showCaption(line, useMnemonic_).text;
    if (keepEnd_) {
      if (static_cast<int>(out.size()) >= c.height) return out;
      out.push_back(shortenKeepingEnd(visible, c.width));
      continue;
    }
    for (std::string& piece : wrapLine(visible, c.width)) {
      if (static_cast<int>(out.size()) >= c.height) return out;
      out.push_back(std::move(piece));
    }
  }
  return out;
}

void Label::draw(Canvas& canvas, const DrawContext& ctx) const {
  uint8_t a = attr();
  canvas.fill({0, 0, height(), width()}, ' ', a);
  if (borderStyle() != 0) canvas.box({0, 0, height(), width()}, borderStyle() == 2 ? Line::Double : Line::Single, a);
  Rect c = clientArea();
  Canvas inside = canvas.sub(c);
  int textFore = enabled() ? foreColor() : ctx.settings.colour(setting::DisabledText);
  uint8_t ta = makeAttr(textFore, backColor());
  // The access-key letter is highlighted on the line that holds it, when the caption has one line.
  std::vector<std::string> lines = shownLines();
  bool single =
      splitLines(caption()).size() == 1 && lines.size() == 1 && lines[0] == showCaption(caption(), useMnemonic_).text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int len = static_cast<int>(lines[i].size());
    int col = 0;
    if (alignment_ == Alignment::Centre) col = (c.width - len) / 2;
    if (alignment_ == Alignment::Right) col = c.width - len;
    if (single && useMnemonic_) drawCaption(inside, static_cast<int>(i), col, caption(), ta, ctx, true, enabled());
    else inside.text(static_cast<int>(i), col, lines[i], ta);
  }
  if (showsData_) inside.markData({0, 0, c.height, c.width});
}

char Label::accessKey() const { return useMnemonic_ ? Control::accessKey() : 0; }

void Label::saveDesign() {
  Control::saveDesign();
  designAlignment_ = alignment_;
}

void Label::restoreDesign() {
  Control::restoreDesign();
  alignment_ = designAlignment_;
}

}  // namespace forms
