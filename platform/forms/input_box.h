// The toolkit's input box: a modal top-level form with a prompt, a text box holding the default
// text (selected, so typing replaces it), OK (default, Enter) and Cancel (Esc).
#pragma once

#include <string>
#include <string_view>

#include "button.h"
#include "form.h"
#include "label.h"
#include "text_box.h"

namespace forms {

class InputBoxForm : public Form {
 public:
  InputBoxForm(Application& app, std::string_view prompt, std::string_view title, std::string_view defaultText);
  // Shows the box modally; the confirmed text, or "" when cancelled.
  std::string run();

 private:
  Label lblPrompt_;
  TextBox txtAnswer_;
  Button cmdOK_, cmdCancel_;
  bool confirmed_ = false;
};

}  // namespace forms
