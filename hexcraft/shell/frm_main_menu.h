// frmMainMenu: the main menu inside the frame, a button per tool and Exit, with a description
// of each beside it. It is the last form to close: it refuses while any other form besides the
// frame is loaded, and its closing ends the program.
#pragma once

#include <string_view>

#include "button.h"
#include "form.h"
#include "label.h"
#include "suite_version.h"
#include "tool_forms.h"

namespace hexcraft {

class FrmMainMenu final : public forms::Form {
 public:
  // `extra` is handed on to the tool forms along with the main menu itself.
  FrmMainMenu(forms::Application& app, ToolForms& tools, forms::Form& extra);

  static constexpr std::string_view kCaption = "Main Menu  --  Hexcraft " KESTREL_SHOWN_VERSION " (Kestrel)";
  static constexpr std::string_view kDescription =
      "Binary (HEX) editor\r\n\r\nView inside of compressed files\r\n\r\nEdit the date and time of files\r\n\r\n"
      "Leave Hexcraft " KESTREL_SHOWN_VERSION;
  static constexpr std::string_view kLastFormMessage = "\"Main Menu\" must be the last form to be unloaded!";

  forms::Button cmdEditFile{*this, "cmdEditFile", "&Edit File", {4, 1, 1, 24}, 0};
  forms::Button cmdCompressedFile{*this, "cmdCompressedFile", "View &Compressed File", {6, 1, 1, 24}, 1};
  forms::Button cmdSetDateTime{*this, "cmdSetDateTime", "Edit &Date and Time", {8, 1, 1, 24}, 2};
  forms::Button cmdExit{*this, "cmdExit", "E&xit", {10, 1, 1, 24}, 3};
  forms::Label lblDescription{*this, "lblDescription", "", {3, 26, 9, 35}, 4};

 private:
  void formLoad();
  void formUnload(bool& cancel);
  void cmdEditFileClick();
  void cmdCompressedFileClick();
  void cmdSetDateTimeClick();
  void cmdExitClick();
  void openTool(std::string_view name);

  ToolForms* tools_;
  forms::Form* extra_;
};

}  // namespace hexcraft
