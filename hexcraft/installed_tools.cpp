// The tool forms built into Hexcraft, registered under their form names. A tool adds itself
// here, for example:
//   tools.add("frmEditFile", [](const ShellForms& shell) { return std::make_unique<FrmEditFile>(shell); });
#include <memory>

#include "frm_compressed_file.h"
#include "frm_edit_file.h"
#include "frm_set_date_and_time.h"
#include "run_hexcraft.h"
#include "tool_forms.h"

namespace hexcraft {

void addInstalledTools(ToolForms& tools) {
  tools.add("frmSetDateAndTime",
            [](const ShellForms& shell) { return std::make_unique<FrmSetDateAndTime>(shell.app, shell.mainMenu); });
  tools.add("frmEditFile", [](const ShellForms& shell) { return std::make_unique<FrmEditFile>(shell); });
  tools.add("frmCompressedFile", [](const ShellForms& shell) { return std::make_unique<FrmCompressedFile>(shell); });
}

}  // namespace hexcraft
