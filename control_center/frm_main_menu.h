// frmMainMenu: the Control Center's one window. A button per tool and Exit stand in a column at
// the left; the panel beside them describes the tool whose button has the focus; the File menu
// offers a command shell, the About box and Exit (also Ctrl+F4). A tool button launches its
// tool: it may ask for the tool's options, looks for the tool's program file beside the
// Control Center and runs it in the Control Center's place.
#pragma once

#include <string>
#include <string_view>

#include "button.h"
#include "command_shell.h"
#include "form.h"
#include "label.h"
#include "launch_table.h"
#include "menu.h"
#include "program_folder.h"

namespace control_center {

using platform::CommandShell;
class ToolLauncher;

// What the main program hands the form: fixed at start-up, read by the launches.
struct StartUpState {
  // The Control Center's own program file as a DOS-form path.
  std::string ownProgramPath;
  // The folder that holds it, held since start-up: the tools are looked for and started there.
  ProgramFolder ownFolder;
  // Whether the Control Center's own command line holds "/NOHI".
  bool noHi = false;
};

class FrmMainMenu final : public forms::Form {
 public:
  FrmMainMenu(forms::Application& app, const StartUpState& startUp, CommandShell& shell, ToolLauncher& launcher);

  // The five lines above every description: title, rule, empty line, "Description:", empty line.
  static std::string descriptionHeader();
  // The description text of a button of the form (by name); empty for another name.
  static std::string_view descriptionOf(std::string_view button);
  static std::string aboutText();

  forms::Button cmdHexcraft{*this, "cmdHexcraft", "&Hexcraft", {7, 1, 1, 13}, 0};
  forms::Button cmdPageview{*this, "cmdPageview", "&Pageview", {9, 1, 1, 13}, 1};
  forms::Button cmdClockset{*this, "cmdClockset", "&Clockset", {11, 1, 1, 13}, 2};
  forms::Button cmdSlicer{*this, "cmdSlicer", "&SLICER", {14, 1, 1, 13}, 3};
  forms::Button cmdTailwipe{*this, "cmdTailwipe", "&TAILWIPE", {16, 1, 1, 13}, 4};
  forms::Button cmdExit{*this, "cmdExit", "E&xit", {18, 1, 1, 13}, 5};
  forms::Label lblDescription{*this, "lblDescription", "", {3, 15, 17, 46}, 6};

  forms::Menu mnuFile{*this, "mnuFile", "&File"};
  forms::Menu mnuFileShell{mnuFile, "mnuFileShell", "S&hell"};
  forms::Menu mnuFileSep1{mnuFile, "mnuFileSep1", "-"};
  forms::Menu mnuFileAbout{mnuFile, "mnuFileAbout", "&About"};
  forms::Menu mnuFileSep2{mnuFile, "mnuFileSep2", "-"};
  forms::Menu mnuFileExit{mnuFile, "mnuFileExit", "E&xit\tCtrl+F4"};

  // The answer to the last option prompt.
  const std::string& optionString() const { return optionString_; }

 private:
  void formLoad();
  void formUnload(bool& cancel);
  void buttonGotFocus(const forms::Button& button);
  void launch(ToolId tool);
  void mnuFileShellClick();
  void mnuFileAboutClick();

  const StartUpState* startUp_;
  CommandShell* shell_;
  ToolLauncher* launcher_;
  std::string descriptionHeader_;
  std::string optionString_;
};

}  // namespace control_center
