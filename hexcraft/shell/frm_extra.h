// frmExtra: an empty pop-up without controls, caption or handlers, into which the hex editor
// prints its status during long operations (it places, fills and shows it itself).
#pragma once

#include "form.h"

namespace hexcraft {

class FrmExtra final : public forms::Form {
 public:
  explicit FrmExtra(forms::Application& app) : Form(app, "frmExtra", forms::FormKind::TopLevel, {7, 15, 3, 29}) {}
};

}  // namespace hexcraft
