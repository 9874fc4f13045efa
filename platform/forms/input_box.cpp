#include "input_box.h"

#include "application.h"
#include "caption_text.h"

namespace forms {

InputBoxForm::InputBoxForm(Application& app, std::string_view prompt, std::string_view title,
                           std::string_view defaultText)
    : Form(app, "InputBox", FormKind::TopLevel, {0, 0, 10, 60}),
      lblPrompt_(*this, "lblPrompt", {}, {1, 2, 1, 54}, 0),
      txtAnswer_(*this, "txtAnswer", {0, 2, 3, 54}, 1, std::string(defaultText)),
      cmdOK_(*this, "cmdOK", "OK", {0, 0, 1, 10}, 2),
      cmdCancel_(*this, "cmdCancel", "Cancel", {0, 0, 1, 10}, 3) {
  setCounted(false);
  setCaption(std::string(title.empty() ? std::string_view(app.defaultTitle()) : title));
  constexpr int inner = 58;
  std::vector<std::string> lines;
  for (const std::string& line : splitLines(prompt))
    for (std::string& piece : wrapLine(line, inner - 4)) lines.push_back(std::move(piece));
  // The box keeps to the screen: 9 rows besides the prompt's.
  if (static_cast<int>(lines.size()) > kScreenRows - 9) lines.resize(static_cast<std::size_t>(kScreenRows - 9));
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
  int rows = static_cast<int>(lines.size());
  int h = rows + 9;
  setRect({(kScreenRows - h) / 2, (kScreenCols - (inner + 2)) / 2, h, inner + 2});
  lblPrompt_.setRect({1, 2, rows, inner - 4});
  lblPrompt_.setUseMnemonic(false);
  lblPrompt_.setCaption(joined);
  txtAnswer_.setRect({rows + 1, 2, 3, inner - 4});
  cmdOK_.setRect({rows + 5, inner / 2 - 12, 1, 10});
  cmdCancel_.setRect({rows + 5, inner / 2 + 2, 1, 10});
  cmdOK_.setDefault(true);
  cmdCancel_.setCancel(true);
  cmdOK_.onClick = [this] {
    confirmed_ = true;
    hide();
  };
  cmdCancel_.onClick = [this] { hide(); };
}

std::string InputBoxForm::run() {
  load();
  show();
  txtAnswer_.setFocus();
  showModal();
  std::string answer = confirmed_ ? txtAnswer_.text() : std::string();
  unload();
  return answer;
}

}  // namespace forms
