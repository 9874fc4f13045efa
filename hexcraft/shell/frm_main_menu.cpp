#include "frm_main_menu.h"

#include "application.h"

namespace hexcraft {

FrmMainMenu::FrmMainMenu(forms::Application& app, ToolForms& tools, forms::Form& extra)
    : Form(app, "frmMainMenu", forms::FormKind::Child, {4, 7, 14, 63}), tools_(&tools), extra_(&extra) {
  lblDescription.setBorderStyle(1);
  lblDescription.setAlignment(forms::Alignment::Centre);
  // The arrow keys walk the buttons as Tab and Shift+Tab do.
  setArrowsMoveFocus(true);
  onLoad = [this] { formLoad(); };
  onUnload = [this](bool& cancel) { formUnload(cancel); };
  cmdEditFile.onClick = [this] { cmdEditFileClick(); };
  cmdCompressedFile.onClick = [this] { cmdCompressedFileClick(); };
  cmdSetDateTime.onClick = [this] { cmdSetDateTimeClick(); };
  cmdExit.onClick = [this] { cmdExitClick(); };
}

void FrmMainMenu::formLoad() {
  lblDescription.setCaption(std::string(kDescription));
  setCaption(std::string(kCaption));
  show();
}

void FrmMainMenu::formUnload(bool& cancel) {
  // The frame and the main menu make two; anything more is a form still open.
  if (app().formCount() > 2) {
    app().messageBox(kLastFormMessage, forms::mb::OkOnly);
    cancel = true;
    return;
  }
  hide();
}

void FrmMainMenu::openTool(std::string_view name) { tools_->load(name, ShellForms{app(), *this, *extra_}); }

void FrmMainMenu::cmdEditFileClick() { openTool("frmEditFile"); }
void FrmMainMenu::cmdCompressedFileClick() { openTool("frmCompressedFile"); }
void FrmMainMenu::cmdSetDateTimeClick() { openTool("frmSetDateAndTime"); }
void FrmMainMenu::cmdExitClick() { unload(); }

}  // namespace hexcraft
