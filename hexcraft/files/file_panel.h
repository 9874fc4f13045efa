// The file panel that the file-open dialog and the date and time editor each carry: a picture
// box holding the name box, the path label, the file, drive and directory lists and OK and
// Cancel, and the rules that keep the lists, the label and the name box in step with each other.
//
// The form that owns a panel decides what choosing a file means (the dialog accepts it, the
// date and time editor changes its stamp); the panel calls `onChoose` for it.
#pragma once

#include <functional>
#include <string>

#include "button.h"
#include "dir_list.h"
#include "drive_list.h"
#include "file_list.h"
#include "form.h"
#include "label.h"
#include "picture_box.h"
#include "run_error.h"
#include "text_box.h"

namespace hexcraft {

class FilePanel {
 public:
  // The directory list, which reports a directory it cannot enter on a double-click or Enter
  // instead of letting the error leave the event loop.
  class DirectoryList final : public forms::DirList {
   public:
    using DirList::DirList;
    std::function<void(const platform::RunError&)> onEnterError;

   protected:
    void chosen() override;
  };

  // Panel height and the tab order of its controls (the two forms order them differently).
  struct Layout {
    int rows;
    int nameLabel, nameBox, pathLabel, files, drives, directories, ok, cancel;
  };

  // `title` gives the caption of the panel's message boxes.
  FilePanel(forms::Form& form, const Layout& layout, std::function<std::string()> title);

  forms::PictureBox pctFileOpen;
  forms::Label lblOpenFile;
  forms::TextBox txtOpenFile;
  forms::Label lblOpenPath;
  forms::FileList filOpenList;
  forms::DriveList drvOpenList;
  DirectoryList dirOpenList;
  forms::Button cmdOpenOK;
  forms::Button cmdOpenCancel;

  // Runs when a file is chosen: a double-click in the file list, or a name that OK finds.
  std::function<void()> onChoose;

  // The OK rule: enter the highlighted directory, then choose the file whose name the text box
  // holds, or apply the text to the file list as a path, a pattern or a name. A name that is
  // not in the list gives "File not found" and the previous pattern back. A run-time error is
  // reported and the focus goes back to the text box.
  void pressOK();

  // Gives the drive list the drive of the directory list's path explicitly (it shows the same
  // drive either way), so it need not ask the system again later: the system's current
  // directory may have been deleted meanwhile.
  void holdDrive();

  // When the file list knows no directory (the system's current directory cannot be read, it
  // has been deleted), says why in a message box titled like the panel's other boxes, clears
  // the path label and puts the focus on the text box; the user can still type a path from
  // the root or a drive. Returns whether it did.
  bool reportUnknownDirectory();

  // Colours for the panel, both labels, the text box and the three lists.
  void applyColours(int fore, int back);
  // Directory `path` plus "\" unless it already ends with one, plus `name`.
  static std::string join(const std::string& path, const std::string& name);

 private:
  forms::Application& app() const { return form_->app(); }
  void report(const platform::RunError& e) const;
  void choosePicked();
  void directoryChanged();
  void driveChanged();
  void filePathChanged();

  forms::Form* form_;
  std::function<std::string()> title_;
  bool chosen_ = false;
  bool typing_ = false;  // a typed name is being applied to the file list
};

}  // namespace hexcraft
