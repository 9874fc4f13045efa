// The editor's whole-file commands: Save As, Change Size and Text Search.
#include "change_size.h"
#include "frm_edit_file.h"
#include "save_as.h"
#include "text_search_command.h"

namespace hexcraft {

void FrmEditFile::cmdSaveAsClick() { saveAsCommand(*this, *extra_); }

void FrmEditFile::cmdChangeSizeClick() { changeSizeCommand(*this, *extra_); }

void FrmEditFile::cmdTextSearchClick() { textSearchCommand(*this, *extra_); }

}  // namespace hexcraft
