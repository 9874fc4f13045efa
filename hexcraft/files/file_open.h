// FileOpen: the shared modal dialog through which Hexcraft's tools ask the user for a file.
#pragma once

#include <string>

namespace forms {
class Application;
}

namespace hexcraft {

// Shows the file-open dialog and waits until the user accepts a file or cancels.
//   fileName   in: the name to propose (empty: propose the pattern); out: the accepted name as
//              shown in the text box, blanks trimmed.
//   directory  in: where to start (empty: the current directory); out: the file list's
//              directory, blanks trimmed. A root directory ends with "\", any other does not.
//   pattern    empty for "*.*"; title empty for "Open"; colours 0-15.
//   cancelled  false when a file was accepted; true when the user cancelled or the dialog
//              could not be loaded (fileName and directory are then left as they came in).
// The caller joins the results as directory, "\" unless it already ends with one, fileName.
void FileOpen(forms::Application& app, std::string& fileName, std::string& directory, const std::string& pattern,
              const std::string& title, int foreColor, int backColor, bool& cancelled);

}  // namespace hexcraft
