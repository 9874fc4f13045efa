#include "frm_cmn_dlg.h"

namespace hexcraft {

namespace {
// Panel height and tab order: name label, name box, path label, files, drives, directories,
// OK, Cancel.
constexpr FilePanel::Layout kLayout{17, 1, 2, 3, 4, 5, 6, 7, 8};
}  // namespace

FrmCmnDlg::FrmCmnDlg(forms::Application& app)
    : Form(app, "frmCmnDlg", forms::FormKind::TopLevel, {1, 14, 19, 52}, "Common Dialog"),
      panel(*this, kLayout, [this] { return caption(); }) {
  panel.onChoose = [this] { accept(); };
  panel.cmdOpenOK.onClick = [this] { panel.pressOK(); };
  panel.cmdOpenCancel.onClick = [this] { cancel(); };
}

void FrmCmnDlg::accept() {
  panel.txtOpenFile.setFocus();
  hide();
  accepted_ = true;
}

void FrmCmnDlg::cancel() {
  panel.txtOpenFile.setFocus();
  hide();
}

}  // namespace hexcraft
