#include "file_panel.h"

#include <utility>

#include "application.h"
#include "basic_text.h"
#include "failure_policies.h"
#include "file_system.h"

namespace hexcraft {

namespace {

// Runs a step of a handler with local error handling: a run-time error (a memory shortage
// counts as error 7) goes to `onError` instead of leaving the handler.
template <class Step, class OnError>
void guarded(Step&& step, OnError&& onError) {
  if (const auto error = forms::caughtHere(step)) onError(*error);
}

// Sets a flag for as long as it lives.
struct Flagged {
  explicit Flagged(bool& flag) : flag_(flag) { flag_ = true; }
  ~Flagged() { flag_ = false; }
  Flagged(const Flagged&) = delete;
  Flagged& operator=(const Flagged&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void FilePanel::DirectoryList::chosen() {
  guarded([this] { DirList::chosen(); },
          [this](const platform::RunError& e) {
            if (!onEnterError) throw e;
            onEnterError(e);
          });
}

FilePanel::FilePanel(forms::Form& form, const Layout& layout, std::function<std::string()> title)
    : pctFileOpen(form, "pctFileOpen", {0, 0, layout.rows, 50}, 0),
      lblOpenFile(pctFileOpen, "lblOpenFile", "File &Name:", {2, 1, 1, 11}, layout.nameLabel),
      txtOpenFile(pctFileOpen, "txtOpenFile", {1, 12, 3, 23}, layout.nameBox),
      lblOpenPath(pctFileOpen, "lblOpenPath", "C:\\", {4, 2, 1, 33}, layout.pathLabel),
      filOpenList(pctFileOpen, "filOpenList", {5, 1, 11, 16}, layout.files, "*.*"),
      drvOpenList(pctFileOpen, "drvOpenList", {6, 19, 1, 16}, layout.drives),
      dirOpenList(pctFileOpen, "dirOpenList", {7, 19, 9, 16}, layout.directories),
      cmdOpenOK(pctFileOpen, "cmdOpenOK", "OK", {1, 37, 3, 12}, layout.ok),
      cmdOpenCancel(pctFileOpen, "cmdOpenCancel", "Cancel", {4, 37, 3, 12}, layout.cancel),
      form_(&form),
      title_(std::move(title)) {
  // The panel draws no border of its own; the form's border frames it.
  pctFileOpen.setBorderStyle(0);
  // The path shows as it stands, "&" included.
  lblOpenPath.setUseMnemonic(false);
  // A deep path shows its end: the folder the lists stand in.
  lblOpenPath.setKeepEnd(true);

  txtOpenFile.onGotFocus = [this] { txtOpenFile.setSelection(0, static_cast<int>(txtOpenFile.text().size())); };
  filOpenList.onClick = [this] { txtOpenFile.setText(filOpenList.fileName()); };
  filOpenList.onDblClick = [this] {
    // A typed name that the list holds is chosen as typed: whoever opens it looks it up afresh.
    if (typing_) {
      chosen_ = true;
      if (onChoose) onChoose();
      return;
    }
    choosePicked();
  };
  dirOpenList.onChange = [this] { directoryChanged(); };
  dirOpenList.onEnterError = [this](const platform::RunError& e) {
    report(e);
    txtOpenFile.setFocus();
  };
  drvOpenList.onChange = [this] { driveChanged(); };
  filOpenList.onPathChange = [this] { filePathChanged(); };
  filOpenList.onPatternChange = [this] {
    guarded([this] { filOpenList.setPattern(platform::upperCase(filOpenList.pattern())); },
            [this](const platform::RunError& e) { report(e); });
  };
}

void FilePanel::report(const platform::RunError& e) const {
  app().messageBox(platform::errorText(e.number()), forms::mb::OkOnly, title_());
}

void FilePanel::directoryChanged() {
  guarded(
      [this] {
        filOpenList.setPath(dirOpenList.path());
        lblOpenPath.setCaption(dirOpenList.path());
        txtOpenFile.setText(filOpenList.pattern());
      },
      [this](const platform::RunError& e) {
        report(e);
        txtOpenFile.setFocus();
      });
}

void FilePanel::driveChanged() {
  guarded([this] { dirOpenList.setPath(drvOpenList.drive()); },
          [this](const platform::RunError& e) {
            report(e);
            // Back to the last good drive: the one the directory list stands on.
            forms::skipOnError([this] { drvOpenList.setDrive(dirOpenList.path()); });
          });
}

void FilePanel::filePathChanged() {
  guarded(
      [this] {
        // The drive list's change moves the lists to that drive's current directory; the
        // directory list then follows the file list to where it was sent.
        const std::string target = filOpenList.path();
        drvOpenList.setDrive(target);
        dirOpenList.setPath(target);
      },
      [this](const platform::RunError& e) {
        report(e);
        forms::skipOnError([this] { drvOpenList.setDrive(dirOpenList.path()); });
        forms::skipOnError([this] { filOpenList.setPath(dirOpenList.path()); });
      });
}

void FilePanel::pressOK() {
  cmdOpenOK.setFocus();
  guarded(
      [this] {
        // A directory highlighted with the arrow keys is entered. The directory shown already
        // is not read again, so OK still works in a directory that has gone meanwhile.
        // A list that knows no directory (the current one cannot be read) has nothing to
        // enter; the typed text may still lead somewhere.
        if (dirOpenList.hasPath()) {
          const std::string highlighted = dirOpenList.highlightedPath();
          if (highlighted != dirOpenList.path()) dirOpenList.setPath(highlighted);
        }

        const std::string typed = txtOpenFile.text();
        if (!filOpenList.fileName().empty() && filOpenList.fileName() == typed) {
          choosePicked();
          return;
        }
        const std::string oldPattern = filOpenList.pattern();
        chosen_ = false;
        const forms::FileList::Applied applied = [&] {
          const Flagged typing(typing_);
          return filOpenList.applyFileName(typed);
        }();
        if (chosen_) return;

        if (applied == forms::FileList::Applied::Pattern || applied == forms::FileList::Applied::Path) {
          // A new pattern, or only a new directory: the text box offers the pattern again.
          txtOpenFile.setText(filOpenList.pattern());
          txtOpenFile.setFocus();
          return;
        }
        app().messageBox("File not found", forms::mb::OkOnly, title_());
        filOpenList.setPattern(oldPattern);
        txtOpenFile.setFocus();
      },
      [this](const platform::RunError& e) {
        report(e);
        txtOpenFile.setFocus();
      });
}

void FilePanel::choosePicked() {
  // The line stands for the file it showed when the list was read. Another program's new name
  // may since have moved that file to another "~N" tag, and given its old one to another file:
  // it is chosen under the name it shows as now, and one that has gone is not found.
  const std::optional<std::string> now = filOpenList.selectedNameNow();
  if (!now) {
    app().messageBox("File not found", forms::mb::OkOnly, title_());
    forms::skipOnError([this] { filOpenList.refreshList(); });
    txtOpenFile.setFocus();
    return;
  }
  if (*now != txtOpenFile.text()) txtOpenFile.setText(*now);
  chosen_ = true;
  if (onChoose) onChoose();
}

void FilePanel::holdDrive() { drvOpenList.setDrive(dirOpenList.path()); }

bool FilePanel::reportUnknownDirectory() {
  const auto unknown = forms::caughtHere([this] { (void)filOpenList.path(); });
  if (!unknown) return false;
  // The path label would otherwise keep its placeholder, a directory the lists do not show.
  lblOpenPath.setCaption("");
  report(*unknown);
  txtOpenFile.setFocus();
  return true;
}

void FilePanel::applyColours(int fore, int back) {
  for (forms::Control* c : std::initializer_list<forms::Control*>{
           &pctFileOpen, &lblOpenFile, &lblOpenPath, &txtOpenFile, &filOpenList, &drvOpenList, &dirOpenList}) {
    c->setForeColor(fore);
    c->setBackColor(back);
  }
  cmdOpenOK.setBackColor(back);
  cmdOpenCancel.setBackColor(back);
}

std::string FilePanel::join(const std::string& path, const std::string& name) {
  if (!path.empty() && path.back() == '\\') return path + name;
  return path + "\\" + name;
}

}  // namespace hexcraft
