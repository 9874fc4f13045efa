// The editor's whole-file commands: Save As, Change Size and Text Search.
#include "frm_edit_file.h"

namespace hexcraft {

void FrmEditFile::cmdSaveAs_Click() {}

void FrmEditFile::cmdChangeSize_Click() {}

void FrmEditFile::cmdTextSearch_Click() {}

}  // namespace hexcraft
