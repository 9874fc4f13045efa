#include "list_box.h"

#include <algorithm>
#include <limits>

#include "run_error.h"

namespace forms {

namespace {
// The first block of a list is small; each further one doubles, up to this size. A line longer
// than a block gets a block of its own.
constexpr std::size_t kFirstBlock = 4 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;
}  // namespace

void ListLines::push_back(std::string_view text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) text = text.substr(0, std::numeric_limits<uint32_t>::max());
  if (blocks_.empty() || blocks_.back().size() + text.size() > blocks_.back().capacity()) {
    const std::size_t next = blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, blocks_.back().capacity() * 2);
    std::string block;
    block.reserve(std::max(next, text.size()));
    blocks_.push_back(std::move(block));
  }
  std::string& block = blocks_.back();
  spans_.push_back({static_cast<uint32_t>(blocks_.size() - 1), static_cast<uint32_t>(block.size()),
                    static_cast<uint32_t>(text.size())});
  block.append(text);
}

std::string ListLines::operator[](std::size_t index) const {
  const Span& span = spans_[index];
  return blocks_[span.block].substr(span.offset, span.length);
}

void ListLines::erase(std::size_t index) { spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(index)); }

void ListLines::clear() {
  spans_ = {};
  blocks_ = {};
}

ListBox::ListBox(Form& form, std::string name, Rect rect, int tabIndex)
    : Control(form, std::move(name), {}, rect, tabIndex) {
  props_.borderStyle = 1;
}

ListBox::ListBox(Control& container, std::string name, Rect rect, int tabIndex)
    : Control(container, std::move(name), {}, rect, tabIndex) {
  props_.borderStyle = 1;
}

Rect ListBox::clientArea() const {
  if (borderStyle() != 0) return {1, 1, height() - 2, width() - 2};
  return {0, 0, height(), width() - 1};
}

void ListBox::addItem(std::string text) { items_.push_back(text); }

void ListBox::removeItem(int index) {
  if (index < 0 || index >= listCount()) throw platform::RunError(platform::kIllegalFunctionCall);
  items_.erase(static_cast<std::size_t>(index));
  if (listIndex_ == index) listIndex_ = -1;
  else if (listIndex_ > index) --listIndex_;
  setTopIndex(topIndex_);
}

void ListBox::clear() {
  items_.clear();
  listIndex_ = -1;
  topIndex_ = 0;
}

std::string ListBox::list(int index) const {
  if (index < 0 || index >= listCount()) throw platform::RunError(platform::kIllegalFunctionCall);
  return items_[static_cast<std::size_t>(index)];
}

std::string ListBox::text() const {
  return listIndex_ >= 0 ? items_[static_cast<std::size_t>(listIndex_)] : std::string();
}

void ListBox::setListIndex(int index) {
  if (index < -1 || index >= listCount()) throw platform::RunError(platform::kIllegalFunctionCall);
  bool changed = index != listIndex_;
  listIndex_ = index;
  scrollIntoView();
  if (changed) raise(onClick);
}

void ListBox::setTopIndex(int index) {
  int maxTop = std::max(0, listCount() - std::max(1, visibleRows()));
  topIndex_ = std::clamp(index, 0, maxTop);
}

void ListBox::scrollIntoView() {
  if (listIndex_ < 0) return;
  int rows = std::max(1, visibleRows());
  if (listIndex_ < topIndex_) topIndex_ = listIndex_;
  if (listIndex_ >= topIndex_ + rows) topIndex_ = listIndex_ - rows + 1;
}

void ListBox::replaceItems(std::vector<std::string> items, int select) {
  items_.clear();
  for (const std::string& item : items) items_.push_back(item);
  listIndex_ = select < listCount() ? select : -1;
  topIndex_ = 0;
  scrollIntoView();
}

void ListBox::keyDefault(int keyCode, int shift) {
  if (shift != 0 || items_.empty()) return;
  int rows = std::max(1, visibleRows());
  int i = listIndex_;
  switch (keyCode) {
    case key::Up: i = std::max(0, i - 1); break;
    case key::Down: i = std::min(listCount() - 1, i + 1); break;
    case key::PageUp: i = std::max(0, i - rows); break;
    case key::PageDown: i = std::min(listCount() - 1, std::max(i, 0) + rows); break;
    case key::Home: i = 0; break;
    case key::End: i = listCount() - 1; break;
    case key::Enter:
      if (listIndex_ >= 0) chosen();
      return;
    default: return;
  }
  setListIndex(i);
}

void ListBox::mouseDown(int row, int col, int button, bool doubleClick) {
  draggingThumb_ = false;
  if (button != 1) return;
  Rect c = clientArea();
  bool scrollBar = borderStyle() != 0 && col == c.width && listCount() > c.height;
  if (scrollBar) {
    int rows = std::max(1, c.height);
    if (row <= 0) setTopIndex(topIndex_ - 1);
    else if (row >= rows - 1) setTopIndex(topIndex_ + 1);
    else {
      int maxTop = std::max(1, listCount() - rows);
      int thumb = 1 + static_cast<int>(static_cast<long long>(topIndex_) * (rows - 3) / maxTop);
      if (row == thumb) draggingThumb_ = rows > 3;  // held: the list follows it
      else setTopIndex(row < thumb ? topIndex_ - rows : topIndex_ + rows);
    }
    return;
  }
  if (row < 0 || row >= c.height || col < 0 || col >= c.width) return;
  int index = topIndex_ + row;
  if (index >= listCount()) return;
  setListIndex(index);
  if (doubleClick) chosen();
}

void ListBox::mouseUp(int, int, int, bool, bool) { draggingThumb_ = false; }

// The thumb stands on track row top * (track - 1) / maxTop; the list goes to the top index whose
// thumb stands under the pointer.
void ListBox::mouseDrag(int row, int) {
  if (!draggingThumb_) return;
  const int rows = std::max(1, clientArea().height);
  const int last = rows - 3;  // the track's last row, counted from 0
  if (last <= 0) return;
  const long long maxTop = std::max(1, listCount() - rows);
  const int at = std::clamp(row - 1, 0, last);
  setTopIndex(static_cast<int>((at * maxTop + last - 1) / last));  // the first top index with its thumb there
}

void ListBox::wheel(int lines) { setTopIndex(topIndex_ + lines); }

void ListBox::draw(Canvas& canvas, const DrawContext& ctx) const {
  uint8_t a = attr();
  int h = height(), w = width();
  canvas.fill({0, 0, h, w}, ' ', a);
  if (borderStyle() != 0) canvas.box({0, 0, h, w}, Line::Single, a);
  Rect c = clientArea();
  Canvas inside = canvas.sub(c);
  bool focus = ctx.focused && ctx.formActive;
  uint8_t sel = focus
                    ? makeAttr(ctx.settings.colour(setting::SelectionText), ctx.settings.colour(setting::SelectionBack))
                    : makeAttr(backColor(), foreColor());
  linesDrawn_ = 0;
  for (int r = 0; r < c.height; ++r) {
    int index = topIndex_ + r;
    if (index >= listCount()) break;
    bool selected = index == listIndex_;
    std::string line = shownText(index);
    if (static_cast<int>(line.size()) > c.width) line.resize(static_cast<std::size_t>(std::max(0, c.width)));
    if (selected) inside.fill({r, 0, 1, c.width}, ' ', sel);
    inside.text(r, 0, line, selected ? sel : a);
    ++linesDrawn_;
  }
  if (focus) inside.cursor(std::clamp(listIndex_ - topIndex_, 0, std::max(0, c.height - 1)), 0);
  // The scroll bar, in the right border column.
  if (borderStyle() != 0 && listCount() > c.height && c.height >= 2) {
    int col = w - 1;
    canvas.put(1, col, glyph::ArrowUp, a);
    canvas.put(h - 2, col, glyph::ArrowDown, a);
    for (int r = 2; r < h - 2; ++r) canvas.put(r, col, glyph::Shade, a);
    int track = h - 4;
    if (track > 0) {
      int maxTop = std::max(1, listCount() - c.height);
      int thumb = static_cast<int>(static_cast<long long>(topIndex_) * (track - 1) / maxTop);
      canvas.put(2 + thumb, col, glyph::Block, a);
    }
  }
}

void ListBox::saveDesign() { Control::saveDesign(); }

void ListBox::restoreDesign() {
  Control::restoreDesign();
  clear();
}

}  // namespace forms
