// The tool forms built into Hexcraft, registered under their form names. A tool adds itself
// here, for example:
//   tools.add("frmEditFile", [](const ShellForms& shell) { return std::make_unique<FrmEditFile>(shell); });
#include "tool_forms.h"

namespace hexcraft {

void addInstalledTools(ToolForms&) {}

}  // namespace hexcraft
