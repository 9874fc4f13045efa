#include "change_size.h"

#include <cerrno>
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

// Makes the edited file the one its name leads to now (its user may have replaced it) and reads
// its real length. Throws RunError 53 when the name leads to no file, 75 when to one that is not
// followed: the file held stays.
void followFile(EditorState& state) {
  platform::requireFollowed(followName(state.editFile));
  state.fileSize = state.editFile.length();
}

// Expands or cuts the file, as the answer asked against `shownSize`, the length the prompt
// showed. The file may have changed its length since (another program writing it): an expand
// never cuts a file that has grown past the new size, a cut never lengthens one that has shrunk
// below it.
void changeLength(FrmEditFile& editor, forms::Form& status, int64_t shownSize, int64_t newSize) {
  EditorState& state = editor.state;
  forms::Application& app = editor.app();
  const int64_t length = state.editFile.length();
  if (newSize > shownSize) {
    status.load();
    editor.ShowStatus(kExpandStartText, 1);
    forms::skipOnError([&] { status.refresh(); });
    const auto failed = forms::caughtHere([&] {
      if (length < newSize) state.editFile.setLength(newSize);
      state.editFile.flush();
      forms::skipOnError([&] {
        status.setPrintPosition(0, 0);
        status.print(kExpandDoneText);
        status.endLine();
        status.refresh();
      });
    });
    if (failed) app.messageBox(kExpandFailed, 0);
    forms::skipOnError([&] { status.unload(); });
  } else if (newSize < shownSize) {
    const auto failed = forms::caughtHere([&] {
      if (length > newSize) state.editFile.setLength(newSize);
      state.editFile.flush();
    });
    if (failed) app.messageBox(kTruncateFailed, 0);
  }
  // A length change that failed leaves the file as long as it was: the editor goes by the file.
  state.fileSize = state.editFile.length();
  if (state.fileSize < shownSize) fitPageTo(state, state.fileSize);
}

}  // namespace

std::string changeSizePrompt(int64_t fileSize) {
  return "Change To What Size (currently " + std::to_string(fileSize) + ")?";
}

void changeSizeCommand(FrmEditFile& editor, forms::Form& status) {
  EditorState& state = editor.state;
  forms::Application& app = editor.app();
  if (!editor.AskSaveBlock()) return;
  // The prompt shows the real length of the file the name leads to. A name that leads to no file
  // is reported and changes nothing: the file held, and the page, stay for Save As.
  if (const auto failed = forms::caughtHere([&] { followFile(state); })) {
    app.messageBox(forms::errorBoxText(*failed), 0, kChangeSizeErrorTitle);
    return;
  }
  const auto failed = forms::caughtHere([&] {
    const int64_t shownSize = state.fileSize;
    const std::string answer = app.inputBox(changeSizePrompt(shownSize), kChangeSizeTitle, std::to_string(shownSize));
    const int64_t newSize = readSizeAnswer(answer);
    if (newSize > 0) {
      // The file may have been replaced while the prompt was open; a name that leads to no
      // file, or to one that is not followed, now changes nothing.
      const auto notFollowed = forms::caughtHere([&] { platform::requireFollowed(followName(state.editFile)); });
      if (notFollowed) app.messageBox(forms::errorBoxText(*notFollowed), 0, kChangeSizeErrorTitle);
      else changeLength(editor, status, shownSize, newSize);
    }
    state.blockChanged = false;
    editor.lblSize.setCaption(labelNumber(state.editFile.length()));
    showPageWithCursor(editor);
  });
  if (failed) {
    app.messageBox(forms::errorBoxText(*failed), 0, kChangeSizeErrorTitle);
    // From here on errors are ignored.
    forms::skipOnError([&] {
      status.load();
      status.unload();
    });
    state.blockChanged = false;
    // The file is opened again: the very file held, whatever its name leads to now (an open by
    // a name that leads to none would make an empty file, and the file held would be lost).
    forms::skipOnError([&] {
      platform::BinaryFile again = platform::reopenForEditing(state.editFile);
      forms::skipOnError([&] { state.editFile.close(); });
      state.editFile = std::move(again);
    });
    forms::skipOnError([&] {
      const int64_t length = state.editFile.length();
      editor.lblSize.setCaption(labelNumber(length));
      if (length < state.fileSize) fitPageTo(state, length);
      state.fileSize = length;
    });
    forms::skipOnError([&] { showPageWithCursor(editor); });
  }
}

}  // namespace hexcraft
