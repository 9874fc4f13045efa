// frmMDI: Hexcraft's full-screen frame window. Its File menu offers a command shell, the About
// box and Exit (also Ctrl+F4), which closes every form in a fixed order.
#pragma once

#include <array>
#include <string_view>

#include "command_shell.h"
#include "form.h"
#include "menu.h"

namespace hexcraft {

using platform::CommandShell;

class FrmMdi final : public forms::Form {
 public:
  FrmMdi(forms::Application& app, CommandShell& shell);

  // The forms File > Exit asks to unload, in this order.
  static constexpr std::array<std::string_view, 7> kExitOrder = {
      "frmCmnDlg", "frmCompressedFile", "frmEditFile", "frmExtra", "frmSetDateAndTime", "frmMainMenu", "frmMDI"};

  // The text of the About box.
  static std::string aboutText();

  forms::Menu mnuFile{*this, "mnuFile", "&File"};
  forms::Menu mnuFileShell{mnuFile, "mnuFileShell", "S&hell"};
  forms::Menu mnuFileSep1{mnuFile, "mnuFileSep1", "-"};
  forms::Menu mnuFileAbout{mnuFile, "mnuFileAbout", "&About"};
  forms::Menu mnuFileSep2{mnuFile, "mnuFileSep2", "-"};
  forms::Menu mnuFileExit{mnuFile, "mnuFileExit", "E&xit\tCtrl+F4"};

 private:
  void formLoad();
  void formUnload(bool& cancel);
  void mnuFileShellClick();
  void mnuFileAboutClick();
  void mnuFileExitClick();

  CommandShell* shell_;
};

}  // namespace hexcraft
