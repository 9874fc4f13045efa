// Hexcraft's main program: start-up, the idle loop and the way out.
//
//   HexcraftApp app(display, clock, textScreen, commandShell);
//   addInstalledTools(app.tools());   // the program's tools (run_hexcraft.h), or a test's own
//   return app.run(commandLine);
//
// run() prints the banner on the plain text screen, applies "/NOHI", loads the frame and the
// main menu, turns the idle loop (one dispatch, the activity counter, the idle yield) until only
// the frame is left, unloads the frame and prints the activity line. A run-time error that no
// form handles ends the run through the fatal-error handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "activity_counter.h"
#include "application.h"
#include "fatal_error.h"
#include "frm_extra.h"
#include "frm_main_menu.h"
#include "frm_mdi.h"
#include "text_screen.h"
#include "tool_forms.h"

namespace forms {
class FileSystem;
}

namespace hexcraft {

class HexcraftApp {
 public:
  HexcraftApp(forms::Display& display, const platform::Clock& clock, platform::TextScreen& textScreen,
              CommandShell& commandShell, forms::FileSystem* fileSystem = nullptr);

  // The whole run; the exit status (0, or kFatalExitStatus after a fatal error).
  int run(std::string_view commandLine);

  // What the idle loop calls at the end of each turn (the run-time module's IdleYield unless
  // replaced).
  void setIdleYield(std::function<void()> yield) { idleYield_ = std::move(yield); }

  ToolForms& tools() { return tools_; }
  forms::Application& application() { return app_; }
  FrmMdi& mdi() { return mdi_; }
  FrmMainMenu& mainMenu() { return mainMenu_; }
  FrmExtra& extra() { return extra_; }
  int32_t activityCount() const { return counter_.count(); }

 private:
  void startUp(std::string_view commandLine);
  void idleLoop();
  void closeDown();

  platform::TextScreen* textScreen_;
  FatalErrorHandler fatal_;
  // The application outlives every form made on it, the tool forms included.
  forms::Application app_;
  ToolForms tools_;
  FrmMdi mdi_;
  FrmExtra extra_;
  FrmMainMenu mainMenu_;
  ActivityCounter counter_;
  std::function<void()> idleYield_;
};

}  // namespace hexcraft
