// A one-row text box, with a border when it is three rows high and its border style is 1 (the
// default). Editing keys: Left, Right, Home, End (with Shift they extend the selection),
// Backspace, Delete; a typed character (32-255) replaces the selection or is inserted at the
// cursor. Getting the focus selects the whole text (so typing replaces it). Every change of the
// text raises the change event. The text cursor shows in the focused text box.
#pragma once

#include "control.h"

namespace forms {

class TextBox : public Control {
 public:
  TextBox(Form& form, std::string name, Rect rect, int tabIndex, std::string text = {});
  TextBox(Control& container, std::string name, Rect rect, int tabIndex, std::string text = {});

  const std::string& text() const { return text_; }
  // Sets the text (raising change when it differs); the cursor goes to its end and the view
  // starts at the text's beginning (a longer text shows its start; the cursor shows again as
  // soon as it moves or the user types).
  void setText(std::string text);
  int selStart() const { return selStart_; }
  int selLength() const { return selLength_; }
  // Selects; the view starts at the text's beginning, or at the selection when that starts
  // further than the box is wide.
  void setSelection(int start, int length);
  std::string selectedText() const;
  // The position of the text cursor in the text.
  int cursorPos() const { return cursor_; }
  int maxLength() const { return maxLength_; }
  void setMaxLength(int n) { maxLength_ = n; }  // 0: no limit

  Rect clientArea() const override;
  void draw(Canvas& canvas, const DrawContext& ctx) const override;
  void keyDefault(int keyCode, int shift) override;
  void charDefault(int charCode) override;
  void mouseDown(int row, int col, int button, bool doubleClick) override;
  bool focusableKind() const override { return true; }
  bool takesTypedText() const override { return true; }
  void focusChanged(bool gained) override;
  void saveDesign() override;
  void restoreDesign() override;

 private:
  void select(int start, int length);  // keeps the view
  void replaceSelection(std::string_view with);
  void moveCursor(int to, bool extend);
  void keepCursorVisible();
  std::string text_;
  std::string designText_;
  int selStart_ = 0;
  int selLength_ = 0;
  int cursor_ = 0;
  int anchor_ = 0;
  int scroll_ = 0;
  int maxLength_ = 0;
};

}  // namespace forms
