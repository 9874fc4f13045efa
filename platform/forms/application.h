// The forms application: the loaded forms, the event loop, the screen and the boxes.
//
//   forms::Application app(display, clock);            // (optionally a FileSystem for the lists)
//   MyFrame frame(app);  MyMenuForm main(app);          // long-lived form modules
//   frame.load(); main.show();
//   while (app.dispatch() > 1) { ... idle work ... }
//
// dispatch() runs the handlers of every pending input event, draws the screen, and returns the
// number of loaded forms; when nothing is pending it first waits for input until just past the
// next whole second of the clock, so an idle program sleeps and its loop still turns once in
// every second (nothing else in the toolkit is due at a time of its own: double-clicks are timed
// by the input's arrival). Modal forms and the message and input boxes run the same loop nested
// inside the handler that opened them, and only the modal form answers meanwhile.
//
// The application must outlive the forms made on it (a form tells it when it is destroyed).
//
// Run-time errors are platform::RunError exceptions; one that a handler does not catch leaves
// dispatch() (or the modal call) and reaches the program's own handler. See failure_policies.h.
//
// Keyboard: Tab and Shift+Tab follow the tab order, Alt+letter presses the control (or opens
// the menu title) with that access key, Enter presses the focused button or else the default
// button, Esc the cancel button, F10 (and Alt alone, key code 18, where the terminal reports it)
// opens the menu bar, and menu shortcuts click their items. Mouse: a press focuses and a release
// over the same control clicks; a second press within 400 ms on the same cell is a double-click
// (timed with the injected clock). The wheel scrolls lists.
//
// Its parts: the loaded forms and the modal stack (form_stack.h), the menu bar (menu_bar.h) and
// the routes of the keys (key_router.h) and of the mouse below the menu bar (mouse_router.h);
// each control kind answers the keys and the mouse that reach it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "display.h"
#include "display_settings.h"
#include "form.h"
#include "form_stack.h"
#include "key_router.h"
#include "menu_bar.h"
#include "mouse_router.h"

namespace forms {

class Control;
class FileSystem;

// Message-box type codes: buttons in the low bits, default button in bits 8-9.
namespace mb {
inline constexpr int OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
inline constexpr int DefaultButton2 = 256, DefaultButton3 = 512;
// Results.
inline constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7;
}  // namespace mb

class Application {
 public:
  Application(Display& display, const platform::Clock& clock, FileSystem* fileSystem = nullptr);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Loads a form: restores its design values, runs its load handler. Loading a loaded form
  // does nothing. The program loads the frame before its child forms. Returns whether the form is loaded
  // afterwards (a load handler may unload its own form).
  bool load(Form& form);
  // Unloads a form through its unload handler; false when the handler refused. The frame first
  // unloads its child forms, each through its own handler, and stays when any of them refuses.
  // Unloading a form that is not loaded does nothing and returns true.
  bool unload(Form& form);
  void show(Form& form);
  void hide(Form& form);
  // Shows the form modally: returns once it is hidden or unloaded.
  void showModal(Form& form);
  // Brings a shown form to the front and makes it the one that takes the keys.
  void activate(Form& form);

  // One turn of the event loop (see above); the number of loaded forms.
  int dispatch();
  int formCount() const;
  const std::vector<Form*>& loadedForms() const { return forms_.forms(); }
  Form* findForm(std::string_view name) const;
  // The form that takes the keys now.
  Form* activeForm() const;
  Form* frame() const;

  // Modal message box: text (CR LF breaks lines), type (see mb), title (empty: the default
  // title). Returns the pressed button's result; Esc answers Cancel, or OK in a box without
  // Cancel. Its buttons answer to their letters (Y, N, ...) with or without Alt.
  int messageBox(std::string_view text, int type = 0, std::string_view title = {});
  // Modal input box: returns the confirmed text, or "" when cancelled.
  std::string inputBox(std::string_view prompt, std::string_view title = {}, std::string_view defaultText = {});
  void setDefaultTitle(std::string title) { defaultTitle_ = std::move(title); }
  const std::string& defaultTitle() const { return defaultTitle_; }

  // Hides the whole forms screen (the plain text screen shows) and shows it again.
  void hideScreen();
  void showScreen();
  bool screenHidden() const { return display_->suspended(); }

  int displaySetting(int index) const { return settings_.get(index); }
  void setDisplaySetting(int index, int value) { settings_.set(index, value); }
  const DisplaySettings& settings() const { return settings_; }

  // Composes the screen and presents it now.
  void refresh();
  // For a long step inside a handler that may be stopped: takes the input that is waiting (a
  // batch of it at most), without waiting, up to an Esc; true when Esc was among it. The other
  // keys and the mouse events taken are dropped (the step owns the screen while it runs).
  bool escapePressed();
  // The screen as last composed.
  const ScreenImage& screen() const { return image_; }

  const platform::Clock& clock() const { return *clock_; }
  // The file system of the drive, directory and file lists; throws RunError 68 when none.
  FileSystem& fileSystem() const;

  // The time within which a second press on the same cell is a double-click.
  static constexpr long long kDoubleClickMs = MouseRouter::kDoubleClickMs;
  // How far past the turn of the next whole second an idle dispatch waits for input.
  static constexpr int kPastTheSecondMs = 2;
  // How long an idle dispatch waits for input now: until kPastTheSecondMs after the next whole
  // second of the clock, at most 1 s and that margin.
  std::chrono::milliseconds idleWait() const;

  // Handles one input event as the loop does (tests and the loop itself).
  void handleInput(const InputEvent& event);
  // --- Used by forms. ---
  void forget(Form& form);
  Form* menuBarForm() const;
  bool menuOpen() const { return menuBar_.isOpen(); }

 private:
  void compose();
  void drawFrameChrome(Canvas& screen, const Form& fr) const;
  void drawIcon(Canvas& screen, const Form& form, const Rect& r) const;
  void handleKey(const KeyInput& k);
  void handleMouse(const MouseInput& m);
  void runModalLoop(Form& form);
  bool pollAndHandle(std::chrono::milliseconds wait);

  Display* display_;
  const platform::Clock* clock_;
  FileSystem* fileSystem_;
  DisplaySettings settings_;
  FormStack forms_;
  MenuBar menuBar_{settings_};
  KeyRouter keys_{forms_, menuBar_};
  MouseRouter mouse_{forms_, *clock_};
  ScreenImage image_;
  std::string defaultTitle_ = "Kestrel";
};

}  // namespace forms
