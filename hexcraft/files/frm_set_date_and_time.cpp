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

// Runs a load step: another run-time error skips only this step, a memory shortage the rest.
template <class Step>
void loadStep(Step&& step) {
  try {
    forms::failFatal(step);
  } catch (const platform::RunError& e) {
    if (e.number() == platform::kOutOfMemory) throw;
  }
}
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
  panel.filOpenList.onClick = [this] {
    if (insideOk_) return select();
    // A file that cannot be read (gone since the list was read, in a directory that may not be
    // searched) is reported; the form stays open.
    try {
      forms::failFatal([this] { select(); });
    } catch (const platform::RunError& e) {
      report(e);
    }
  };
  panel.onChoose = [this] {
    if (insideOk_) return change();
    try {
      forms::failFatal([this] { change(); });
    } catch (const platform::RunError& e) {
      report(e);
      panel.txtOpenFile.setFocus();
    }
  };
  panel.cmdOpenOK.onClick = [this] { ok(); };
  panel.cmdOpenCancel.onClick = [this] { cancel(); };
}

void FrmSetDateAndTime::formLoad() {
  try {
    loadStep([this] { setCaption(kTitle); });
    loadStep([this] { setMainMenuState(forms::WindowState::Minimized); });
    loadStep([this] { panel.holdDrive(); });
    loadStep([this] { panel.filOpenList.setPattern("*.*"); });
    loadStep([this] { panel.lblOpenPath.setCaption(panel.filOpenList.path()); });
    loadStep([this] { panel.txtOpenFile.setText(panel.filOpenList.pattern()); });
    loadStep([this] {
      panel.cmdOpenOK.setDefault(true);
      panel.cmdOpenCancel.setCancel(true);
    });
    loadStep([this] { show(); });
    // Lists that cannot read the current directory (it has been deleted) say so; the form
    // stays open for a path from the root or a drive.
    loadStep([this] { panel.reportUnknownDirectory(); });
  } catch (const platform::RunError&) {
    app().messageBox("Out of memory.  Can't load dialog.", forms::mb::OkOnly, kTitle);
  }
}

void FrmSetDateAndTime::setMainMenuState(forms::WindowState state) const { mainMenu_->setWindowState(state); }

void FrmSetDateAndTime::report(const platform::RunError& e) const {
  app().messageBox(platform::errorText(e.number()), forms::mb::OkOnly, kTitle);
}

void FrmSetDateAndTime::select() {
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

void FrmSetDateAndTime::change() {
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
  select();
  // The form has the focus back on its text box, whose text is selected as on any return of
  // the focus, so the next name typed replaces it.
  panel.txtOpenFile.setSelection(0, static_cast<int>(panel.txtOpenFile.text().size()));
}

void FrmSetDateAndTime::ok() {
  struct Inside {
    bool& flag;
    explicit Inside(bool& f) : flag(f) { flag = true; }
    ~Inside() { flag = false; }
  } inside(insideOk_);
  panel.pressOK();
}

void FrmSetDateAndTime::cancel() {
  panel.txtOpenFile.setFocus();
  unload();
}

void FrmSetDateAndTime::formUnload(bool&) {
  if (app().formCount() <= 3) setMainMenuState(forms::WindowState::Normal);
}

}  // namespace hexcraft
