#include "file_open.h"

#include <memory>
#include <new>

#include "application.h"
#include "basic_text.h"
#include "display.h"
#include "failure_policies.h"
#include "frm_cmn_dlg.h"
#include "run_error.h"

namespace hexcraft {

namespace {

// Unloads the dialog however FileOpen is left.
struct Unloader {
  forms::Application& app;
  forms::Form* form = nullptr;
  ~Unloader() {
    if (form) forms::skipOnError([this] { app.unload(*form); });
  }
};

}  // namespace

void FileOpen(forms::Application& app, std::string& fileName, std::string& directory, const std::string& pattern,
              const std::string& title, int foreColor, int backColor, bool& cancelled) {
  cancelled = true;
  std::unique_ptr<FrmCmnDlg> dialog;
  Unloader unloader{app};
  const auto failed = forms::caughtHere([&] {
    dialog = std::make_unique<FrmCmnDlg>(app);
    dialog->load();
    unloader.form = dialog.get();
    FilePanel& p = dialog->panel;

    forms::skipUnlessOutOfMemory([&] { dialog->setCaption(title.empty() ? "Open" : title); });
    forms::skipUnlessOutOfMemory([&] { p.filOpenList.setPattern(pattern.empty() ? "*.*" : pattern); });
    forms::skipUnlessOutOfMemory([&] { p.holdDrive(); });
    if (!directory.empty()) forms::skipUnlessOutOfMemory([&] { p.dirOpenList.setPath(directory); });
    forms::skipUnlessOutOfMemory([&] { p.lblOpenPath.setCaption(p.filOpenList.path()); });
    forms::skipUnlessOutOfMemory(
        [&] { p.txtOpenFile.setText(fileName.empty() ? p.filOpenList.pattern() : platform::upperCase(fileName)); });
    forms::skipUnlessOutOfMemory([&] {
      p.cmdOpenOK.setDefault(true);
      p.cmdOpenCancel.setCancel(true);
    });
    forms::skipUnlessOutOfMemory([&] {
      p.pctFileOpen.setBorderStyle(0);
      p.pctFileOpen.setVisible(true);
    });
    forms::skipUnlessOutOfMemory([&] {
      const int height = p.pctFileOpen.height() + 2;
      const int width = p.pctFileOpen.width() + 2;
      dialog->setRect({(forms::kScreenRows - height) / 2 - 2, (forms::kScreenCols - width) / 2, height, width});
    });
    forms::skipUnlessOutOfMemory([&] {
      dialog->setForeColor(foreColor);
      dialog->setBackColor(backColor);
      p.applyColours(foreColor, backColor);
    });
    dialog->clearAccepted();
    // Lists that cannot read the current directory (it has been deleted) say so over the
    // dialog, which stays open for a path from the root or a drive.
    bool unknownDirectory = false;
    forms::skipUnlessOutOfMemory([&] { unknownDirectory = !p.filOpenList.hasPath(); });
    if (unknownDirectory) {
      dialog->show();
      p.reportUnknownDirectory();
    }
    dialog->showModal();
  });
  if (failed) {
    if (failed->number() != platform::kOutOfMemory) throw *failed;
    // The dialog goes before the box, so the box is not shown over a half-made dialog.
    forms::skipOnError([&] {
      if (unloader.form) app.unload(*unloader.form);
    });
    unloader.form = nullptr;
    app.messageBox("Out of memory.  Can't load dialog.", forms::mb::OkOnly, "FileOpen");
    cancelled = true;
    return;
  }
  if (dialog->accepted()) {
    cancelled = false;
    fileName = platform::trim(dialog->panel.txtOpenFile.text());
    directory = platform::trim(dialog->panel.filOpenList.path());
    dialog->clearAccepted();
  }
}

}  // namespace hexcraft
