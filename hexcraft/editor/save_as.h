// Save As: the edited file copied under a new name, with the page as shown; editing goes on
// in the copy at the same page and cursor.
#pragma once

#include <string_view>

#include "program_texts.h"

namespace forms {
class Form;
}

namespace hexcraft {

class FrmEditFile;

inline constexpr std::string_view kSaveAsPrompt = "Save As?";
inline constexpr std::string_view kSaveAsTitle = "Enter New File Name";
inline constexpr std::string_view kSaveAsErrorTitle = kErrorBoxTitle;

// The click of cmdSaveAs; `status` is the status window.
//
// A failure is shown with its error number and text and ends the command: the edited file, an
// existing file of the new name and the page with its typed changes stay as they were, and
// editing goes on in the edited file.
void saveAsCommand(FrmEditFile& editor, forms::Form& status);

}  // namespace hexcraft
