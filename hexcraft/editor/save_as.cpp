#include "save_as.h"

#include <span>
#include <string>

#include "application.h"
#include "basic_text.h"
#include "failure_policies.h"
#include "file_ops.h"
#include "frm_edit_file.h"
#include "kestrun.h"
#include "page_view.h"

namespace hexcraft {

namespace {

std::string digits(int value, std::size_t width = 2) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// The file labels for `path`, as the window fills them when it loads.
void showFileLabels(FrmEditFile& editor, const std::string& path) {
  editor.lblName.setCaption(path);
  int16_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  kestrun::GetFileDate(path, month, day, year);
  editor.lblDate.setCaption(digits(month) + "-" + digits(day) + "-" + digits(year, 4));
  kestrun::GetFileTime(path, hour, minute, second);
  editor.lblTime.setCaption(digits(hour) + ":" + digits(minute) + ":" + digits(second));
  editor.lblSize.setCaption(labelNumber(kestrun::GetFileSize(path)));
}

}  // namespace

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
  try {
    forms::failFatal([&] {
      // The copy is of the file the name leads to now (another program may have replaced it); of
      // the file held when the name leads to none, or to one that cannot be opened.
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
  } catch (const platform::RunError& e) {
    report(e);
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
  forms::reportOnError(app, kSaveAsErrorTitle, [&] { showFileLabels(editor, newName); });
}

}  // namespace hexcraft
