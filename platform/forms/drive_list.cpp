#include "drive_list.h"

#include <algorithm>

#include "application.h"
#include "file_system.h"
#include "run_error.h"

namespace forms {

DriveList::DriveList(Form& form, std::string name, Rect rect, int tabIndex)
    : Control(form, std::move(name), {}, rect, tabIndex) {}

DriveList::DriveList(Control& container, std::string name, Rect rect, int tabIndex)
    : Control(container, std::move(name), {}, rect, tabIndex) {}

std::string DriveList::drive() const {
  char d = drive_;
  if (!d) {
    // The drive of the current directory; C when that cannot be read (it has been deleted).
    d = 'C';
    try {
      const std::string cur = app().fileSystem().currentDirectory('C');
      if (driveOf(cur)) d = driveOf(cur);
    } catch (const platform::RunError&) {
    }
  }
  return std::string(1, d) + ":";
}

void DriveList::setDrive(const std::string& text) {
  char d = driveOf(text.size() == 1 ? text + ":" : text);
  std::vector<char> have = app().fileSystem().drives();
  if (!d || std::find(have.begin(), have.end(), d) == have.end())
    throw platform::RunError(platform::kDeviceUnavailable);
  bool changed = drive() != std::string(1, d) + ":";
  drive_ = d;
  if (changed) raise(onChange);
}

void DriveList::openList() {
  drives_ = app().fileSystem().drives();
  if (drives_.empty()) return;
  auto it = std::find(drives_.begin(), drives_.end(), drive()[0]);
  highlight_ = it == drives_.end() ? 0 : static_cast<int>(it - drives_.begin());
  open_ = true;
}

Rect DriveList::listRect() const {
  Rect r = screenRect();
  int rows = static_cast<int>(drives_.size()) + 2;
  int top = r.row + 1;
  if (top + rows > kScreenRows) top = std::max(0, r.row - rows);
  return {top, r.col, rows, r.width};
}

void DriveList::draw(Canvas& canvas, const DrawContext& ctx) const {
  bool focus = ctx.focused && ctx.formActive;
  uint8_t a = attr();
  uint8_t sel = makeAttr(ctx.settings.colour(setting::SelectionText), ctx.settings.colour(setting::SelectionBack));
  canvas.fill({0, 0, 1, width()}, ' ', a);
  std::string d;
  try {
    d = drive();
  } catch (const platform::RunError&) {
    d = "?:";
  }
  canvas.fill({0, 0, 1, width() - 1}, ' ', focus ? sel : a);
  canvas.text(0, 1, d, focus ? sel : a);
  canvas.put(0, width() - 1, glyph::ArrowDown, makeAttr(backColor(), foreColor()));
}

void DriveList::drawOverlay(Canvas& screen, const DrawContext& ctx) const {
  if (!open_) return;
  Rect r = listRect();
  uint8_t a = attr();
  uint8_t sel = makeAttr(ctx.settings.colour(setting::SelectionText), ctx.settings.colour(setting::SelectionBack));
  screen.fill(r, ' ', a);
  screen.box(r, Line::Single, a);
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    int row = r.row + 1 + static_cast<int>(i);
    bool hot = static_cast<int>(i) == highlight_;
    screen.fill({row, r.col + 1, 1, r.width - 2}, ' ', hot ? sel : a);
    screen.text(row, r.col + 2, std::string(1, drives_[i]) + ":", hot ? sel : a);
  }
}

bool DriveList::overlayContains(int row, int col) const { return open_ && listRect().contains(row, col); }

void DriveList::overlayMouse(int row, int col, bool press) {
  if (!open_) return;
  Rect r = listRect();
  if (!r.contains(row, col)) {
    if (press) open_ = false;
    return;
  }
  int i = row - r.row - 1;
  if (i < 0 || i >= static_cast<int>(drives_.size())) return;
  highlight_ = i;
  if (!press) {
    open_ = false;
    setDrive(std::string(1, drives_[static_cast<std::size_t>(i)]));
  }
}

void DriveList::keyDefault(int keyCode, int shift) {
  if (!open_) {
    if ((keyCode == key::Down && (shift == 0 || shift == kAltMask)) || (keyCode == key::F4 && shift == 0) ||
        (keyCode == key::Enter && shift == 0))
      openList();
    return;
  }
  int n = static_cast<int>(drives_.size());
  switch (keyCode) {
    case key::Up: highlight_ = std::max(0, highlight_ - 1); break;
    case key::Down: highlight_ = std::min(n - 1, highlight_ + 1); break;
    case key::Home: highlight_ = 0; break;
    case key::End: highlight_ = n - 1; break;
    case key::Escape:
    case key::Tab:
    case key::F4: open_ = false; break;
    case key::Enter:
      open_ = false;
      setDrive(std::string(1, drives_[static_cast<std::size_t>(highlight_)]));
      break;
    default: break;
  }
}

void DriveList::mouseDown(int, int, int button, bool) {
  if (button != 1) return;
  if (open_) open_ = false;
  else openList();
}

void DriveList::mouseUp(int, int, int, bool, bool) {}

void DriveList::focusChanged(bool gained) {
  if (!gained) open_ = false;
  Control::focusChanged(gained);
}

void DriveList::restoreDesign() {
  Control::restoreDesign();
  drive_ = 0;
  open_ = false;
}

}  // namespace forms
