// frmSetDateAndTime: the date and time editor. A child form of the frame with its own file
// panel; it shows the stamp of the file selected in the panel and, when a file is chosen, asks
// for a new date and time and writes them to the file.
//
// The form object lives for the whole run; so does the current stamp, the one last read from a
// file, which the questions offer as their defaults.
#pragma once

#include <string>

#include "application.h"
#include "file_panel.h"
#include "form.h"
#include "label.h"
#include "stamp_fields.h"

namespace hexcraft {

class FrmSetDateAndTime : public forms::Form {
 public:
  // `mainMenu` is minimised while the editor is open and restored when it closes last.
  FrmSetDateAndTime(forms::Application& app, forms::Form& mainMenu);

  FilePanel panel;
  forms::Label lblDate;
  forms::Label lblFileDate;
  forms::Label lblTime;
  forms::Label lblFileTime;

  const FileStamp& currentStamp() const { return stamp_; }

  static constexpr const char* kTitle = "Edit Date and Time";

 private:
  void formLoad();
  void formUnload(bool& cancel);
  // The handlers: a click on a file line, a file chosen in the panel (double-click, Enter, OK
  // on a file name), OK and Cancel.
  void filOpenListClick();
  void panelChoose();
  void cmdOpenOKClick();
  void cmdOpenCancelClick();
  // Shows the stamp of the file selected in the list, under the name it shows as now.
  void showSelectedStamp();
  // Asks for the new date and time of the chosen file and sets them.
  void changeChosenStamp();
  void setMainMenuState(forms::WindowState state) const;
  void report(const platform::RunError& e) const;

  forms::Form* mainMenu_;
  FileStamp stamp_;
  // While OK runs, errors of the selection and change rules are the OK rule's to report.
  bool insideOk_ = false;
};

}  // namespace hexcraft
