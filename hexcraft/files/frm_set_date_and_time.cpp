#include "frm_set_date_and_time.h"

#include <sys/stat.h>

#include "dos_path.h"
#include "failure_policies.h"
#include "kestrun.h"
#include "run_error.h"

namespace hexcraft {

namespace {
// Panel height and tab order: name label, name box, path label, files, drives, directories,
// OK, Cancel.
constexpr FilePanel::Layout kLayout{21, 1, 2, 7, 6, 5, 8, 3, 4};

}  // namespace

FrmSetDateAndTime::FrmSetDateAndTime(forms::Application& app, forms::Form& mainMenu)
    : Form(app, "frmSetDateAndTime", forms::FormKind::Child, {0, 13, 22, 52}),
      panel(*this, kLayout, [] { return std::string(kTitle); }),
      lblDate(panel.pctFileOpen, "lblDate", "Date:", {17, 1, 1, 5}, 9),
      lblFileDate(panel.pctFileOpen, "lblFileDate", "", {17, 7, 1, 28}, 10),
      lblTime(panel.pctFileOpen, "lblTime", "Time:", {19, 1, 1, 5}, 11),
      lblFileTime(panel.pctFileOpen, "lblFileTime", "", {19, 7, 1, 28}, 12),
      mainMenu_(&mainMenu) {
  onLoad = [this] { formLoad(); };
  onUnload = [this](bool& refuse) { formUnload(refuse); };
  panel.filOpenList.onClick = [this] { filOpenListClick(); };
  panel.onChoose = [this] { panelChoose(); };
  panel.cmdOpenOK.onClick = [this] { cmdOpenOKClick(); };
  panel.cmdOpenCancel.onClick = [this] { cmdOpenCancelClick(); };
}

void FrmSetDateAndTime::filOpenListClick() {
  if (insideOk_) return showSelectedStamp();
  // A file that cannot be read (gone since the list was read, in a directory that may not be
  // searched) is reported; the form stays open.
  if (const auto error = forms::caughtHere([this] { showSelectedStamp(); })) report(*error);
}

void FrmSetDateAndTime::panelChoose() {
  if (insideOk_) return changeChosenStamp();
  if (const auto error = forms::caughtHere([this] { changeChosenStamp(); })) {
    report(*error);
    panel.txtOpenFile.setFocus();
  }
}

void FrmSetDateAndTime::formLoad() {
  // A run-time error skips only its step, a memory shortage the rest of the load.
  try {
    forms::skipUnlessOutOfMemory([this] { setCaption(kTitle); });
    forms::skipUnlessOutOfMemory([this] { setMainMenuState(forms::WindowState::Minimized); });
    forms::skipUnlessOutOfMemory([this] { panel.holdDrive(); });
    forms::skipUnlessOutOfMemory([this] { panel.filOpenList.setPattern("*.*"); });
    forms::skipUnlessOutOfMemory([this] { panel.lblOpenPath.setCaption(panel.filOpenList.path()); });
    forms::skipUnlessOutOfMemory([this] { panel.txtOpenFile.setText(panel.filOpenList.pattern()); });
    forms::skipUnlessOutOfMemory([this] {
      panel.cmdOpenOK.setDefault(true);
      panel.cmdOpenCancel.setCancel(true);
    });
    forms::skipUnlessOutOfMemory([this] { show(); });
    // Lists that cannot read the current directory (it has been deleted) say so; the form
    // stays open for a path from the root or a drive.
    forms::skipUnlessOutOfMemory([this] { panel.reportUnknownDirectory(); });
  } catch (const platform::RunError&) {
    app().messageBox("Out of memory.  Can't load dialog.", forms::mb::OkOnly, kTitle);
  }
}

void FrmSetDateAndTime::setMainMenuState(forms::WindowState state) const { mainMenu_->setWindowState(state); }

void FrmSetDateAndTime::report(const platform::RunError& e) const {
  app().messageBox(platform::errorText(e.number()), forms::mb::OkOnly, kTitle);
}

void FrmSetDateAndTime::showSelectedStamp() {
  // The stamp of the file the line stands for, under the name it shows as now.
  const std::optional<std::string> now = panel.filOpenList.selectedNameNow();
  if (!now) {
    // Gone since the list was read: with its folder (76), or alone (53).
    struct stat folder {};
    const bool folderThere = ::stat(platform::hostPathOf(panel.dirOpenList.path()).c_str(), &folder) == 0;
    throw platform::RunError(folderThere ? platform::kFileNotFound : platform::kPathNotFound);
  }
  const std::string& name = *now;
  panel.txtOpenFile.setText(name);
  const std::string path = FilePanel::join(panel.dirOpenList.path(), name);
  kestrun::GetFileDate(path, stamp_.month, stamp_.day, stamp_.year);
  lblFileDate.setCaption(dateText(stamp_));
  kestrun::GetFileTime(path, stamp_.hour, stamp_.minute, stamp_.second);
  lblFileTime.setCaption(timeText(stamp_));
}

void FrmSetDateAndTime::changeChosenStamp() {
  panel.txtOpenFile.setFocus();
  const std::string name = panel.txtOpenFile.text();
  const std::string target = FilePanel::join(panel.dirOpenList.path(), name);

  setWindowState(forms::WindowState::Minimized);
  const std::string dateDefault = dateText(stamp_);
  std::string date = app().inputBox("Change Date of " + name + " to What?", "Set Date", dateDefault);
  if (date.empty()) date = dateDefault;
  const std::string timeDefault = timeText(stamp_);
  std::string time = app().inputBox("Change Time of " + name + " to What?", "Set Time", timeDefault);
  if (time.empty()) time = timeDefault;

  // A field too large for 16 bits is reported and nothing is written.
  try {
    const Fields d = positionalFields(date);
    const Fields t = positionalFields(time);
    kestrun::SetFileDateTime(target, d.first, d.second, d.third, t.first, t.second, t.third);
  } catch (const platform::RunError& e) {
    if (e.number() != platform::kOverflow) {
      setWindowState(forms::WindowState::Normal);
      app().activate(*this);
      throw;
    }
    report(e);
  }

  setWindowState(forms::WindowState::Normal);
  app().activate(*this);
  showSelectedStamp();
  // The form has the focus back on its text box, whose text is selected as on any return of
  // the focus, so the next name typed replaces it.
  panel.txtOpenFile.setSelection(0, static_cast<int>(panel.txtOpenFile.text().size()));
}

void FrmSetDateAndTime::cmdOpenOKClick() {
  struct Inside {
    bool& flag;
    explicit Inside(bool& f) : flag(f) { flag = true; }
    ~Inside() { flag = false; }
  } inside(insideOk_);
  panel.pressOK();
}

void FrmSetDateAndTime::cmdOpenCancelClick() {
  panel.txtOpenFile.setFocus();
  unload();
}

void FrmSetDateAndTime::formUnload(bool&) {
  if (app().formCount() <= 3) setMainMenuState(forms::WindowState::Normal);
}

}  // namespace hexcraft
