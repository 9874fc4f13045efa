// The base of every control: the properties and events that all controls share.
//
// A control is a member of its form's class and lives as long as the form object; it is
// registered with its form (or with a container control on the form: a frame or a picture box)
// when it is constructed. Its position is relative to the inside of its container. What a
// control looks like when its form loads comes back at every load: the values it holds at the
// form's first load are its design values, and each later load restores them.
//
// Events are plain std::function members that the form's code assigns once, usually in the
// form's constructor. Key events pass the key code (or character code) by reference: a handler
// that sets it to 0 stops the control's own handling of the key.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "display_settings.h"

namespace forms {

class Form;
class Application;

// What a control may know about its surroundings while it draws.
struct DrawContext {
  const DisplaySettings& settings;
  bool focused = false;     // the control has its form's focus
  bool formActive = false;  // the form is the one that takes the keys
  int formFore = 0;
  int formBack = 7;
};

// Mouse-pointer codes (the shapes of the programs' pointer property).
namespace pointer {
inline constexpr int Default = 0, Arrow = 1, Crosshair = 2, IBeam = 3, Icon = 4, Size = 5;
inline constexpr int SizeNESW = 6, SizeNS = 7, SizeNWSE = 8, SizeWE = 9, UpArrow = 10;
inline constexpr int Hourglass = 11, NoDrop = 12;
}  // namespace pointer

class Control {
 public:
  Control(Form& form, std::string name, std::string caption, Rect rect, int tabIndex);
  // A control inside a container control (frame or picture box) of the same form.
  Control(Control& container, std::string name, std::string caption, Rect rect, int tabIndex);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }
  Form& form() const { return *form_; }
  Control* container() const { return container_; }
  const std::vector<Control*>& children() const { return children_; }

  // Properties.
  const std::string& caption() const { return props_.caption; }
  virtual void setCaption(std::string caption) { props_.caption = std::move(caption); }
  bool enabled() const { return props_.enabled; }
  void setEnabled(bool on) { props_.enabled = on; }
  bool visible() const { return props_.visible; }
  void setVisible(bool on) { props_.visible = on; }
  const Rect& rect() const { return props_.rect; }
  void setRect(const Rect& r) { props_.rect = r; }
  int top() const { return props_.rect.row; }
  int left() const { return props_.rect.col; }
  int height() const { return props_.rect.height; }
  int width() const { return props_.rect.width; }
  // Colours 0-15; a control whose colour was never set takes the colour of its kind (its form's
  // colours, for buttons display settings 11 and 12).
  int foreColor() const;
  int backColor() const;
  void setForeColor(int c) { props_.fore = c & 15; }
  void setBackColor(int c) { props_.back = c & 15; }
  int mousePointer() const { return props_.mousePointer; }
  void setMousePointer(int code) { props_.mousePointer = code; }
  // 0 none, 1 single line, 2 double line (where the kind has a border).
  int borderStyle() const { return props_.borderStyle; }
  void setBorderStyle(int style) { props_.borderStyle = style; }
  int tabIndex() const { return props_.tabIndex; }
  void setTabIndex(int i) { props_.tabIndex = i; }
  bool tabStop() const { return props_.tabStop; }
  void setTabStop(bool on) { props_.tabStop = on; }

  // Is the control shown: it and every container above it visible?
  bool shown() const;
  // Can the focus go here now (a focusable kind, tab stop, shown and enabled)?
  bool canFocus() const;
  bool hasFocus() const;
  // Gives the control the focus of its form (raising lost focus and got focus); does nothing
  // when it cannot take the focus.
  void setFocus();

  // Its access key in upper case (from the caption), 0 for none.
  virtual char accessKey() const;

  // Where the control stands on the screen, and the part of it that its content uses (inside
  // its border), both in screen cells.
  Rect screenRect() const;
  Rect screenClientRect() const;

  // Events.
  std::function<void()> onClick;
  std::function<void()> onDblClick;
  std::function<void()> onChange;
  std::function<void()> onGotFocus;
  std::function<void()> onLostFocus;
  std::function<void(int& keyCode, int shift)> onKeyDown;
  std::function<void(int& charCode)> onKeyPress;
  // Button held (1 left, 2 right, 4 middle; 0 none), shift state, position in character cells
  // of the control's inside (column x, row y).
  std::function<void(int button, int shift, float x, float y)> onMouseMove;
  // The mouse wheel over the control: lines to scroll, negative towards the top (3 a step). A
  // kind that scrolls itself (a list) does so instead.
  std::function<void(int lines)> onWheel;

  // --- Used by the form and the application. ---
  // The inside of the control relative to its own top-left cell.
  virtual Rect clientArea() const { return {0, 0, height(), width()}; }
  virtual void draw(Canvas& canvas, const DrawContext& ctx) const = 0;
  // Drawn over every form (an open drop-down), on a canvas of the whole screen.
  virtual void drawOverlay(Canvas&, const DrawContext&) const {}
  // A control whose drop-down is open takes every key before the form does, and the mouse.
  virtual bool capturesInput() const { return false; }
  virtual bool overlayContains(int, int) const { return false; }
  virtual void overlayMouse(int, int, bool) {}
  // Default handling after the key events (when their handlers left the code non-zero).
  virtual void keyDefault(int keyCode, int shift);
  virtual void charDefault(int charCode);
  // Mouse in cells of the client area (may lie outside it while the button is held).
  virtual void mouseDown(int row, int col, int button, bool doubleClick);
  virtual void mouseUp(int row, int col, int button, bool inside, bool doubleClick);
  virtual void wheel(int lines);
  // The pointer moved while the control holds the mouse (a button held since a press on it), in
  // cells of the client area (may lie outside it).
  virtual void mouseDrag(int, int) {}
  // The control's access key was pressed with Alt.
  virtual void accessKeyPressed();
  // Takes the focus at all, when enabled and shown (a label does not).
  virtual bool focusableKind() const { return false; }
  virtual void focusChanged(bool gained);
  virtual void saveDesign();
  virtual void restoreDesign();
  // Enter on the focused control: a kind that answers Enter itself (a button) says so and acts
  // in defaultAction(); on the other kinds Enter goes to the form's default button.
  virtual bool answersEnter() const { return false; }
  virtual void defaultAction() {}
  // A kind that types the characters it is given (a text box); where the focus is on none,
  // a character that may be a terminal's Alt key counts as that Alt key.
  virtual bool takesTypedText() const { return false; }
  // Controls inside this one (frames and picture boxes).
  void addChild(Control* c) { children_.push_back(c); }
  void removeChild(Control* c);

 protected:
  static void raise(const std::function<void()>& handler) {
    if (handler) handler();
  }
  Application& app() const;
  // Draws a caption with its access key underlined and in the highlight colour (only underlined
  // when highlight is 0). A disabled control's caption (`enabled` false) has no letter marked.
  static int drawCaption(Canvas& canvas, int row, int col, const std::string& caption, uint8_t attr,
                         const DrawContext& ctx, bool marks = true, bool enabled = true);
  uint8_t attr() const { return makeAttr(foreColor(), backColor()); }
  // The colours a control of this kind takes when none were set.
  virtual int defaultFore() const;
  virtual int defaultBack() const;

  struct Props {
    std::string caption;
    Rect rect;
    bool enabled = true;
    bool visible = true;
    int fore = -1;
    int back = -1;
    int mousePointer = 0;
    int borderStyle = 0;
    int tabIndex = 0;
    bool tabStop = true;
  };
  Props props_;

 private:
  Props design_;
  std::string name_;
  Form* form_;
  Control* container_ = nullptr;
  std::vector<Control*> children_;
  bool designSaved_ = false;
};

}  // namespace forms
