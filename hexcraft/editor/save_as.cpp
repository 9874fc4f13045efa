#include "save_as.h"

#include <span>
#include <string>

#include "application.h"
#include "basic_text.h"
#include "failure_policies.h"
#include "file_ops.h"
#include "frm_edit_file.h"
#include "page_view.h"

namespace hexcraft {

void saveAsCommand(FrmEditFile& editor, forms::Form& status) {
  EditorState& state = editor.state;
  forms::Application& app = editor.app();
  const std::string newName =
      platform::upperCase(platform::trim(app.inputBox(kSaveAsPrompt, kSaveAsTitle, state.editPath)));
  if (newName.empty() || newName == state.editPath) return;

  const auto report = [&](const platform::RunError& e) {
    forms::skipOnError([&] { status.unload(); });
    app.messageBox(forms::errorBoxText(e), 0, kSaveAsErrorTitle);
  };
  platform::BinaryFile copy;
  const auto notSaved = forms::caughtHere([&] {
    // The copy is of the file held, or of the file its own user replaced it with (followName);
    // of the file held when the name leads to none, or to one that is not followed.
    forms::skipOnError([&] { platform::followName(state.editFile); });
    // The copy holds the file as it is now with the typed bytes of the page over it, and takes
    // the new name only once it is whole.
    // Only the bytes the page holds go over the copy (none when the page could not be read).
    const auto held = std::span<const uint8_t>(state.pageBytes).first(state.pageHeld);
    copy = saveCopyAs(state.editFile, newName, held, state.pageTyped, state.pageStart, state.fileSize,
                      [&](std::string_view text) {
                        status.load();
                        editor.ShowStatus(text, 1);
                        forms::skipOnError([&] { status.refresh(); });
                      });
  });
  if (notSaved) {
    report(*notSaved);
    return;
  }
  forms::skipOnError([&] { status.unload(); });
  // Editing goes on in the very file written, not in whatever the name leads to by now.
  forms::skipOnError([&] { copy.tryLockShared(); });
  forms::skipOnError([&] { state.editFile.close(); });
  state.editFile = std::move(copy);
  state.editPath = newName;
  state.blockChanged = false;
  state.pageTyped.reset();
  forms::reportOnError(app, kSaveAsErrorTitle, [&] { editor.showFileLabels(newName); });
}

}  // namespace hexcraft
