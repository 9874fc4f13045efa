/*
 * Takes one search from prompt to page move: the edited block is settled first, then the answer
 * becomes a pattern, findPattern scans the file, and a match becomes the new page start. Direct
 * calls on the status form run under skipOnError, so a failing one does not stop the search.
 */
#include "text_search_command.h"

#include "application.h"
#include "failure_policies.h"
#include "frm_edit_file.h"
#include "text_search.h"

namespace hexcraft {

std::string searchingText(int64_t p) { return "Searching... Byte " + std::to_string(p) + std::string(12, ' '); }

void textSearchCommand(FrmEditFile& editor, forms::Form& status) {
  EditorState& state = editor.state;
  forms::Application& app = editor.app();
  if (!editor.AskSaveBlock()) return;
  forms::skipOnError([&] { status.load(); });
  const std::string answer = app.inputBox(kSearchPrompt, kSearchTitle, state.lastSearchText);
  // Kept even when empty, so the next prompt then starts blank.
  state.lastSearchText = answer;
  if (answer.empty()) {
    forms::skipOnError([&] { status.unload(); });
    return;
  }
  // Wide enough for the longest position of the file.
  editor.ShowStatus("Searching... Byte " + std::string(std::to_string(state.fileSize).size(), ' '), 1);
  forms::skipOnError([&] { status.refresh(); });
  const SearchPattern pattern = searchPatternOf(answer);
  // The callback runs on this thread even when workers share the scan, so it can draw on the form.
  const auto found = findPattern(state.editFile, state.fileSize, state.pageStart, pattern, [&](int64_t p) {
    forms::skipOnError([&] {
      status.setPrintPosition(0, 0);
      status.print(searchingText(p));
      status.endLine();
      status.refresh();
    });
  });
  if (!found) {
    forms::skipOnError([&] { status.unload(); });
    app.messageBox(kNoMatch, 0, kSearchTitle);
    return;
  }
  state.pageStart = *found;
  state.cursorRow = 0;
  state.cursorCol = 0;
  editor.ShowPage();
  // The markers and the double border, as when the hex view gains the focus.
  editor.DrawCursor();
  editor.pctHex.setBorderStyle(2);
  forms::skipOnError([&] { status.unload(); });
  // Reached only after a match; the earlier returns leave the flag alone.
  state.blockChanged = false;
}

}  // namespace hexcraft
