// A form: a window of controls. The program's form modules derive from Form (or hold one) and
// live for the whole run; the application loads, shows, hides and unloads them.
//
// Kinds: the frame window (full screen, title row, menu bar, and a work area in which its child
// forms stand), child forms (positions relative to the frame's work area, rows 2-24 of the
// screen) and top-level forms (positions on the screen; shown modelessly or modally). A form's
// rectangle includes its border; its top border row is the title bar with the caption. A form
// without border (border style 0) has no title bar either.
//
// Design values: the form's caption, rectangle, colours and every control's properties as they
// stand at the first load come back at each later load.
//
// The inside of a form is also a print surface (cls, print, end of line), as the status window
// of the hex editor uses it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "print_surface.h"

namespace forms {

class Application;
class Control;
class Menu;
class Button;

enum class FormKind { Frame, Child, TopLevel };
enum class WindowState { Normal = 0, Minimized = 1 };

// The first screen row of the frame's work area (row 0 is the title, row 1 the menu bar).
inline constexpr int kWorkAreaTop = 2;

class Form {
 public:
  Form(Application& app, std::string name, FormKind kind, Rect rect, std::string caption = {});
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Application& app() const { return *app_; }
  const std::string& name() const { return name_; }
  FormKind kind() const { return kind_; }

  // Forwarded to the application: load (does nothing when loaded), unload (false when the
  // unload handler refused), show (loads first when needed), hide, show modally (returns when
  // the form is hidden or unloaded).
  bool load();
  bool unload();
  void show();
  void hide();
  void showModal();
  // Draws the screen now (inside a long handler, so progress shows).
  void refresh();
  bool loaded() const { return loaded_; }

  const std::string& caption() const { return caption_; }
  void setCaption(std::string c) { caption_ = std::move(c); }
  const Rect& rect() const { return rect_; }
  void setRect(const Rect& r);
  void setTop(int row) { setRect({row, rect_.col, rect_.height, rect_.width}); }
  void setLeft(int col) { setRect({rect_.row, col, rect_.height, rect_.width}); }
  void setHeight(int h) { setRect({rect_.row, rect_.col, h, rect_.width}); }
  void setWidth(int w) { setRect({rect_.row, rect_.col, rect_.height, w}); }
  bool visible() const { return visible_; }
  WindowState windowState() const { return windowState_; }
  void setWindowState(WindowState s) { windowState_ = s; }
  int foreColor() const { return fore_; }
  int backColor() const { return back_; }
  void setForeColor(int c) { fore_ = c & 15; }
  void setBackColor(int c) { back_ = c & 15; }
  // 0 none (no title bar), 1 single line, 2 double line.
  int borderStyle() const { return borderStyle_; }
  void setBorderStyle(int s) { borderStyle_ = s; }
  int mousePointer() const { return mousePointer_; }
  void setMousePointer(int code) { mousePointer_ = code; }
  // Message and input boxes of the toolkit are not counted among the loaded forms.
  bool counted() const { return counted_; }

  // The print surface of the inside.
  void cls();
  void print(std::string_view text);
  void endLine();
  void setPrintPosition(int col, int row) { surface_.setPrintPosition(col, row); }
  int printCol() const { return surface_.printCol(); }
  int printRow() const { return surface_.printRow(); }
  const PrintSurface& surface() const { return surface_; }

  // Screen placement: the whole window and its inside.
  Rect screenRect() const;
  Rect screenClientRect() const;

  // Controls and menus, in the order they were created.
  const std::vector<Control*>& controls() const { return controls_; }
  Control* control(std::string_view name) const;
  // The visible control under a screen cell, nullptr when none: the last one created is on top,
  // and the controls inside a container are above it.
  Control* controlAt(int row, int col) const;
  const std::vector<Menu*>& menus() const { return menus_; }
  Menu* menu(std::string_view name) const;
  Control* activeControl() const { return focused_; }
  Button* defaultButton() const;
  Button* cancelButton() const;

  // Tab order: the next (or previous) control that can take the focus after `from` (nullptr:
  // from the start).
  Control* nextInTabOrder(const Control* from, bool backwards = false) const;

  // Events. Key events reach the form when no control has the focus.
  std::function<void()> onLoad;
  std::function<void(bool& cancel)> onUnload;
  std::function<void(int& keyCode, int shift)> onKeyDown;
  std::function<void(int& charCode)> onKeyPress;
  std::function<void()> onClick;
  // Whether the form types the characters it is given wherever its focus is (an editor that
  // takes every character as data); none: only a control that types text (a text box) wants them.
  // Where no typed character is wanted, one that may be a terminal's Alt key counts as that key.
  std::function<bool()> expectsTyping;

  // --- Used by controls and the application. ---
  void registerControl(Control* c);
  void unregisterControl(Control* c);
  void registerMenu(Menu* m);
  void unregisterMenu(Menu* m);
  void focusControl(Control* c);  // raises lost and got focus
  void forgetFocus() { focused_ = nullptr; }
  void markLoaded(bool on) { loaded_ = on; }
  void setVisibleFlag(bool on) { visible_ = on; }
  void saveOrRestoreDesign();
  void draw(Canvas& screen, bool active) const;
  // A key the form handles before anything else (message boxes answer to plain letters). By
  // default only the arrow keys, where arrowsMoveFocus is on.
  virtual bool previewKey(int keyCode, int shift, int charCode);
  // With this on, Up and Left move the focus as Shift+Tab does, Down and Right as Tab does (for
  // a form of buttons only, such as a main menu).
  void setArrowsMoveFocus(bool on) { arrowsMoveFocus_ = on; }

 protected:
  void setCounted(bool on) { counted_ = on; }

 private:
  struct Design {
    std::string caption;
    Rect rect;
    int fore, back, borderStyle, mousePointer;
    WindowState windowState;
  };
  Application* app_;
  std::string name_;
  FormKind kind_;
  std::string caption_;
  Rect rect_;
  bool loaded_ = false;
  bool visible_ = false;
  bool counted_ = true;
  bool designSaved_ = false;
  bool arrowsMoveFocus_ = false;
  WindowState windowState_ = WindowState::Normal;
  int fore_ = 0;
  int back_ = 7;
  int borderStyle_ = 1;
  int mousePointer_ = 0;
  Design design_{};
  PrintSurface surface_;
  std::vector<Control*> controls_;
  std::vector<Menu*> menus_;
  Control* focused_ = nullptr;
};

}  // namespace forms
