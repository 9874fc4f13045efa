/*
 * Asks for a new length, grows or cuts the edited file to it, and keeps the page and cursor inside
 * what is left. A typed block is settled before the question is asked, and the page is drawn only
 * once the state holds the file's real length. Failures to set the length are reported where they
 * happen; other errors reach the command's handler, which reopens the file and rebuilds the state.
 */
#include "change_size.h"

#include <string>

#include "application.h"
#include "basic_text.h"
#include "failure_policies.h"
#include "file_ops.h"
#include "frm_edit_file.h"
#include "page_view.h"

namespace hexcraft {

namespace {

// The page and cursor kept inside a file that is now `length` bytes long.
void fitPageTo(EditorState& state, int64_t length) {
  // With a new length of 1000, a page starting at 1201 moves to 760. A page at 961 stays, but a
  // cursor in row 14, column 0 would stand at 1185, so it goes back to the first cell.
  const PageAfterCut after = pageAfterCut(state.pageStart, state.cursorRow, state.cursorCol, length);
  state.pageStart = after.pageStart;
  state.cursorRow = after.cursorRow;
  state.cursorCol = after.cursorCol;
}

// The page drawn again with the cursor in the hex view.
void showPageWithCursor(FrmEditFile& editor) {
  editor.ShowPage();
  if (editor.pctHex.hasFocus()) editor.DrawCursor();
  else editor.pctHex.setFocus();
}

void changeLength(FrmEditFile& editor, forms::Form& status, int64_t newSize) {
  EditorState& state = editor.state;
  forms::Application& app = editor.app();
  // Kept because the state's size is overwritten below, before the test for a shorter file.
  const int64_t oldSize = state.fileSize;
  if (newSize > oldSize) {
    status.load();
    editor.ShowStatus(kExpandStartText, 1);
    // Trouble with the status window must not stop the file from growing.
    forms::skipOnError([&] { status.refresh(); });
    try {
      forms::failFatal([&] { state.editFile.setLength(newSize); });
      forms::skipOnError([&] {
        status.setPrintPosition(0, 0);
        status.print(kExpandDoneText);
        status.endLine();
        status.refresh();
      });
    } catch (const platform::RunError&) {
      app.messageBox(kExpandFailed, 0);
    }
    // Placed after the handler so that the window goes away whether or not the file could grow.
    forms::skipOnError([&] { status.unload(); });
  } else if (newSize < oldSize) {
    try {
      forms::failFatal([&] { state.editFile.setLength(newSize); });
    } catch (const platform::RunError&) {
      app.messageBox(kTruncateFailed, 0);
    }
  }
  // A length change that failed leaves the file as long as it was: the editor goes by the file.
  state.fileSize = state.editFile.length();
  if (state.fileSize < oldSize) fitPageTo(state, state.fileSize);
}

}  // namespace

std::string changeSizePrompt(int64_t fileSize) {
  return "Change To What Size (currently " + std::to_string(fileSize) + ")?";
}

void changeSizeCommand(FrmEditFile& editor, forms::Form& status) {
  EditorState& state = editor.state;
  forms::Application& app = editor.app();
  if (!editor.AskSaveBlock()) return;
  try {
    forms::failFatal([&] {
      const std::string answer =
          app.inputBox(changeSizePrompt(state.fileSize), kChangeSizeTitle, std::to_string(state.fileSize));
      const int64_t newSize = readSizeAnswer(answer);
      // The answer is rounded half to even, so 0.5 becomes 0 and the length stays as it is.
      if (newSize > 0) changeLength(editor, status, newSize);
      state.blockChanged = false;
      editor.lblSize.setCaption(labelNumber(state.editFile.length()));
      showPageWithCursor(editor);
    });
  } catch (const platform::RunError& e) {
    app.messageBox(forms::errorBoxText(e), 0, kChangeSizeErrorTitle);
    // From here on errors are ignored.
    forms::skipOnError([&] {
      status.load();
      status.unload();
    });
    state.blockChanged = false;
    // Closing and reopening are guarded separately, so a failed close does not prevent the
    // reopening.
    forms::skipOnError([&] { state.editFile.close(); });
    forms::skipOnError([&] { state.editFile = openForEditing(state.editPath); });
    forms::skipOnError([&] {
      const int64_t length = state.editFile.length();
      editor.lblSize.setCaption(labelNumber(length));
      // The old size is needed for this comparison, so it is replaced only afterwards.
      if (length < state.fileSize) fitPageTo(state, length);
      state.fileSize = length;
    });
    forms::skipOnError([&] { showPageWithCursor(editor); });
  }
}

}  // namespace hexcraft
