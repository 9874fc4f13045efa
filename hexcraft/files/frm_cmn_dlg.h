// frmCmnDlg: the modal file-open dialog that FileOpen prepares, shows and unloads.
#pragma once

#include "application.h"
#include "file_panel.h"
#include "form.h"

namespace hexcraft {

class FrmCmnDlg : public forms::Form {
 public:
  explicit FrmCmnDlg(forms::Application& app);

  FilePanel panel;

  // Set when the user accepts a file; FileOpen reads and clears it.
  bool accepted() const { return accepted_; }
  void clearAccepted() { accepted_ = false; }

 private:
  void accept();
  void cancel();
  bool accepted_ = false;
};

}  // namespace hexcraft
