// frmCompressedFile: the archive directory viewer. It asks for an archive with the file-open
// dialog while it loads, lists the archive's members once (name, date, time, CRC, stored and
// original size) under its path and stamp, and then offers scrolling and Exit.
#pragma once

#include <memory>
#include <string>

#include "archive_services.h"
#include "button.h"
#include "form.h"
#include "label.h"
#include "list_box.h"
#include "tool_forms.h"

namespace hexcraft {

class FrmCompressedFile final : public forms::Form {
 public:
  explicit FrmCompressedFile(const ShellForms& shell);
  FrmCompressedFile(const ShellForms& shell, std::unique_ptr<ArchiveServices> services);

  static constexpr std::string_view kCaption = "View Compressed File";
  static constexpr std::string_view kDialogTitle = "Open Compressed File";

  forms::Button cmdExit{*this, "cmdExit", "E&xit", {0, 62, 3, 12}, 0};
  // The whole width of the screen: a line of a 22-character name and two sizes of 13 characters
  // (a thousand million or more) needs 76 columns, and is shown whole.
  forms::ListBox lstCompressedFile{*this, "lstCompressedFile", {3, 0, 12, 78}, 1};
  forms::Label lblFileName{*this, "lblFileName", "File Name:", {0, 0, 1, 10}, 2};
  forms::Label lblFileDate{*this, "lblFileDate", "File Date:", {1, 0, 1, 10}, 3};
  forms::Label lblFileTime{*this, "lblFileTime", "File Time:", {2, 0, 1, 10}, 4};
  forms::Label lblName{*this, "lblName", "", {0, 11, 1, 50}, 5};
  forms::Label lblDate{*this, "lblDate", "", {1, 11, 1, 50}, 6};
  forms::Label lblTime{*this, "lblTime", "", {2, 11, 1, 50}, 7};

 private:
  void formLoad();
  void formUnload(bool& cancel);
  void cmdExitClick();
  // While the archive is read: the reading line as the list's last line, the screen brought up
  // to date; false when Esc was pressed. And the line taken away when the reading is over.
  bool readingProgress(int64_t members);
  void readingDone();

  forms::Form* mainMenu_;
  std::unique_ptr<ArchiveServices> services_;
  bool opened_ = false;        // the load got past the dialog
  bool readingShown_ = false;  // the list's last line is the reading line
};

}  // namespace hexcraft
