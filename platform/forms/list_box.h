// A list box: lines kept in the order they were added, a selected line (list index, -1 for
// none) and a first visible line (top index). It draws only the lines that are visible, so a
// list of any length costs the same to draw. Border style 1 (the default) draws a single border
// whose right column carries a scroll bar when the lines do not fit.
//
// Keys: Up, Down, Page Up, Page Down, Home, End move the selection (raising click). Mouse: a
// press selects the line under it (click), a double-click raises double-click, the scroll bar's
// arrows scroll by a line and its track by a page, dragging its thumb moves the list with it, the
// wheel scrolls by three lines.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "control.h"

namespace forms {

// The lines of a list, packed: their characters one after another in blocks, and for each line
// where it lies. A line costs its characters and 12 bytes, so a list of millions of lines (an
// archive listing) stays small.
class ListLines {
 public:
  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  void push_back(std::string_view text);
  std::string operator[](std::size_t index) const;
  // The characters of an erased line stay in their block until the list is cleared.
  void erase(std::size_t index);
  void clear();

 private:
  struct Span {
    uint32_t block = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  std::deque<Span> spans_;
  std::vector<std::string> blocks_;
};

class ListBox : public Control {
 public:
  ListBox(Form& form, std::string name, Rect rect, int tabIndex);
  ListBox(Control& container, std::string name, Rect rect, int tabIndex);

  void addItem(std::string text);
  void removeItem(int index);
  void clear();
  int listCount() const { return static_cast<int>(items_.size()); }
  // The line at index; throws RunError 5 when there is none.
  std::string list(int index) const;
  int listIndex() const { return listIndex_; }
  // Selects a line (-1: none), scrolls it into view and raises click when it changed.
  void setListIndex(int index);
  int topIndex() const { return topIndex_; }
  void setTopIndex(int index);
  // The selected line's text, "" when none.
  std::string text() const;
  // How many lines are visible at once.
  int visibleRows() const { return clientArea().height; }
  // How many lines were drawn at the last drawing (for the check that only visible ones are).
  int linesDrawn() const { return linesDrawn_; }

  Rect clientArea() const override;
  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void keyDefault(int keyCode, int shift) override;
  void mouseDown(int row, int col, int button, bool doubleClick) override;
  void mouseUp(int row, int col, int button, bool inside, bool doubleClick) override;
  void mouseDrag(int row, int col) override;
  void wheel(int lines) override;
  bool focusableKind() const override { return true; }
  void saveDesign() override;
  void restoreDesign() override;

 protected:
  // The text shown for line i (derived lists indent or decorate their lines).
  virtual std::string shownText(int index) const { return items_[static_cast<std::size_t>(index)]; }
  // Replaces every line without raising events; the selection goes to `select`.
  void replaceItems(std::vector<std::string> items, int select);
  // Called when a double-click or Enter chooses the selected line.
  virtual void chosen() { raise(onDblClick); }

 private:
  bool draggingThumb_ = false;  // the scroll bar's thumb is held
  void scrollIntoView();
  ListLines items_;
  int listIndex_ = -1;
  int topIndex_ = 0;
  mutable int linesDrawn_ = 0;
};

}  // namespace forms
