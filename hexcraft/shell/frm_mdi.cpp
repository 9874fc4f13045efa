#include "frm_mdi.h"

#include <new>
#include <string>

#include "application.h"
#include "command_shell.h"
#include "failure_policies.h"
#include "program_texts.h"
#include "shell_steps.h"

namespace hexcraft {

FrmMdi::FrmMdi(forms::Application& app, CommandShell& shell)
    : Form(app, "frmMDI", forms::FormKind::Frame, {0, 0, forms::kScreenRows, forms::kScreenCols}), shell_(&shell) {
  onLoad = [this] { formLoad(); };
  onUnload = [this](bool& cancel) { formUnload(cancel); };
  mnuFileShell.onClick = [this] { mnuFileShellClick(); };
  mnuFileAbout.onClick = [this] { mnuFileAboutClick(); };
  mnuFileExit.onClick = [this] { mnuFileExitClick(); };
}

std::string FrmMdi::aboutText() {
  return std::string(kProgramTitle) + std::string(kLineBreak) + std::string(kNoticeLine);
}

void FrmMdi::formLoad() {
  setCaption(std::string(kProgramTitle));
  show();
}

void FrmMdi::formUnload(bool&) { app().hideScreen(); }

void FrmMdi::mnuFileShellClick() { forms::runShellSteps(app(), *shell_, std::string(kErrorBoxTitle)); }

void FrmMdi::mnuFileAboutClick() {
  forms::skipOnError([this] { app().messageBox(aboutText(), forms::mb::OkOnly, "About"); });
}

void FrmMdi::mnuFileExitClick() {
  for (std::string_view name : kExitOrder) {
    // A refusal or an error stops only its own request.
    forms::skipOnError([this, name] {
      if (forms::Form* form = app().findForm(name)) app().unload(*form);
    });
  }
}

}  // namespace hexcraft
