// The toolkit's message box: a modal top-level form with the text and one to three buttons,
// centred on the screen. Application::messageBox builds and runs one; it is no form of the
// program and is not counted among the loaded forms.
#pragma once

#include <string_view>

#include "button.h"
#include "form.h"
#include "label.h"

namespace forms {

class MessageBoxForm : public Form {
 public:
  MessageBoxForm(Application& app, std::string_view text, int type, std::string_view title);
  // Shows the box modally and returns the result of the button that answered it.
  int run();
  bool previewKey(int keyCode, int shift, int charCode) override;

 private:
  Label lblText_;
  Button btn0_, btn1_, btn2_;
  int result_ = 0;
};

}  // namespace forms
