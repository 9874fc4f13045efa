#include "frm_compressed_file.h"

#include "application.h"
#include "archive_listing_builder.h"
#include "failure_policies.h"
#include "file_open.h"
#include "kestrun_archive_services.h"
#include "listing_line.h"

namespace hexcraft {

namespace {
// The frame, the main menu and this form.
constexpr int kFormsWithOneTool = 3;
}  // namespace

FrmCompressedFile::FrmCompressedFile(const ShellForms& shell)
    : FrmCompressedFile(shell, std::make_unique<KestrunArchiveServices>()) {}

FrmCompressedFile::FrmCompressedFile(const ShellForms& shell, std::unique_ptr<ArchiveServices> services)
    : Form(shell.app, "frmCompressedFile", forms::FormKind::Child, {3, 0, 17, 80}),
      mainMenu_(&shell.mainMenu),
      services_(std::move(services)) {
  onLoad = [this] { formLoad(); };
  onUnload = [this](bool& cancel) { formUnload(cancel); };
  cmdExit.onClick = [this] { cmdExitClick(); };
  // The archive's path is shown as it is ("&" included), a deep one by its end.
  lblName.setUseMnemonic(false);
  lblName.setKeepEnd(true);
}

// Every step of the load is taken on its own: a run-time error leaves that step without effect
// and the load goes on with the next.
void FrmCompressedFile::formLoad() {
  std::string fileName;
  std::string directory;
  // A dialog that could not even be shown counts as cancelled.
  bool cancelled = true;
  forms::skipOnError([&] { FileOpen(app(), fileName, directory, "*.*", std::string(kDialogTitle), 0, 7, cancelled); });
  opened_ = !cancelled;
  if (cancelled) {
    forms::skipOnError([&] { unload(); });
    return;
  }
  forms::skipOnError([&] { setCaption(std::string(kCaption)); });
  forms::skipOnError([&] { show(); });
  forms::skipOnError([&] { cmdExit.setFocus(); });
  forms::skipOnError([&] { mainMenu_->setWindowState(forms::WindowState::Minimized); });

  std::string fullPath;
  forms::skipOnError([&] { fullPath = joinPath(directory, fileName); });
  forms::skipOnError([&] { lblName.setCaption(fullPath); });
  ArchiveStampTexts stamp;
  forms::skipOnError([&] { stamp = readArchiveStamp(*services_, fullPath); });
  forms::skipOnError([&] { lblDate.setCaption(stamp.date); });
  forms::skipOnError([&] { lblTime.setCaption(stamp.time); });
  forms::skipOnError([&] {
    buildListing(*services_, fullPath, [this](std::string line) { lstCompressedFile.addItem(std::move(line)); },
                 {[this](int64_t members) { return readingProgress(members); }, [this] { readingDone(); }});
  });
}

bool FrmCompressedFile::readingProgress(int64_t members) {
  bool goOn = true;
  forms::skipOnError([&] {
    if (readingShown_) lstCompressedFile.removeItem(lstCompressedFile.listCount() - 1);
    readingShown_ = false;
    lstCompressedFile.addItem(readingLine(members));
    readingShown_ = true;
    app().refresh();
    goOn = !app().escapePressed();
  });
  return goOn;
}

void FrmCompressedFile::readingDone() {
  forms::skipOnError([&] {
    if (readingShown_) lstCompressedFile.removeItem(lstCompressedFile.listCount() - 1);
    readingShown_ = false;
  });
}

// A load that ended at the dialog never minimised the main menu, and leaves it as it was.
void FrmCompressedFile::formUnload(bool&) {
  if (opened_ && app().formCount() <= kFormsWithOneTool) mainMenu_->setWindowState(forms::WindowState::Normal);
  opened_ = false;
}

void FrmCompressedFile::cmdExitClick() { unload(); }

}  // namespace hexcraft
