// A drive list: a one-row drop-down that shows the current drive ("C:") and, when dropped down
// (Enter, F4, Alt+Down, Down or a click), the drives of the file system below it. Choosing a
// drive there (Enter or a click) sets the drive; Esc or a click elsewhere closes the list.
// Setting the drive to another one raises the change event.
#pragma once

#include <string>
#include <vector>

#include "control.h"

namespace forms {

class DriveList : public Control {
 public:
  DriveList(Form& form, std::string name, Rect rect, int tabIndex);
  DriveList(Control& container, std::string name, Rect rect, int tabIndex);

  // "C:": the drive set last, else the drive of the current directory, else C (when the
  // current directory cannot be read).
  std::string drive() const;
  // Takes the drive letter at the start of the text ("d", "D:", "D:\WORK"); throws RunError 68
  // for a drive the file system does not have. Raises change when the drive differs.
  void setDrive(const std::string& text);
  bool droppedDown() const { return open_; }

  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void drawOverlay(Canvas& screen, const DrawContext& ctx) const override;
  bool capturesInput() const override { return open_; }
  bool overlayContains(int row, int col) const override;
  void overlayMouse(int row, int col, bool press) override;
  void keyDefault(int keyCode, int shift) override;
  void mouseDown(int row, int col, int button, bool doubleClick) override;
  void mouseUp(int row, int col, int button, bool inside, bool doubleClick) override;
  bool focusableKind() const override { return true; }
  void focusChanged(bool gained) override;
  void restoreDesign() override;

 private:
  void openList();
  Rect listRect() const;
  char drive_ = 0;
  bool open_ = false;
  int highlight_ = 0;
  std::vector<char> drives_;
};

}  // namespace forms
