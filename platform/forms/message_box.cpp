/*
 * Builds a message box from a text and a type number, runs it and hands back the answer. The
 * constructor wraps the text, picks the buttons from the type's bits, and sizes the box around the
 * text, buttons and title before placing them. A click stores the button's result in result_ and
 * hides the form, after which run returns it. previewKey lets letters and arrows work the same
 * buttons.
 */
#include "message_box.h"

#include <algorithm>
#include <array>

#include "application.h"
#include "caption_text.h"

namespace forms {

namespace {
// Text lines are broken at this width, or at the widest the screen allows when the text would
// otherwise need more rows than the screen has.
constexpr int kTextWidth = 66;
// Two borders and the 4 columns the label leaves free make up the 6, so the widest text still fits
// the screen.
constexpr int kMaxTextWidth = kScreenCols - 6;
// The box is 6 rows taller than its text, so this many lines fill the screen exactly.
constexpr int kMaxRows = kScreenRows - 6;

struct ButtonSpec {
  const char* caption;
  int result;
};

// The low three bits of type choose the set, in the order shown; a value without a case gets a
// lone OK.
std::vector<ButtonSpec> buttonsOf(int type) {
  switch (type & 7) {
    case mb::OkCancel: return {{"OK", mb::Ok}, {"Cancel", mb::Cancel}};
    case mb::AbortRetryIgnore: return {{"&Abort", mb::Abort}, {"&Retry", mb::Retry}, {"&Ignore", mb::Ignore}};
    case mb::YesNoCancel: return {{"&Yes", mb::Yes}, {"&No", mb::No}, {"Cancel", mb::Cancel}};
    case mb::YesNo: return {{"&Yes", mb::Yes}, {"&No", mb::No}};
    case mb::RetryCancel: return {{"&Retry", mb::Retry}, {"Cancel", mb::Cancel}};
    default: return {{"OK", mb::Ok}};
  }
}

std::vector<std::string> wrapText(std::string_view text, int width) {
  std::vector<std::string> out;
  for (const std::string& line : splitLines(text))
    for (std::string& piece : wrapLine(line, width)) out.push_back(std::move(piece));
  return out;
}

// Tries the narrow width first and wraps again at the wide one only when there are too many lines.
std::vector<std::string> boxLines(std::string_view text) {
  std::vector<std::string> out = wrapText(text, kTextWidth);
  if (static_cast<int>(out.size()) > kMaxRows) out = wrapText(text, kMaxTextWidth);
  // Only a text of more lines than the screen has rows loses its last ones.
  if (static_cast<int>(out.size()) > kMaxRows) out.resize(kMaxRows);
  return out;
}
}  // namespace

MessageBoxForm::MessageBoxForm(Application& app, std::string_view text, int type, std::string_view title)
    : Form(app, "MsgBox", FormKind::TopLevel, {0, 0, 7, 30}),
      lblText_(*this, "lblText", {}, {1, 2, 1, 1}, 0),
      btn0_(*this, "cmdButton1", {}, {0, 0, 1, 10}, 1),
      btn1_(*this, "cmdButton2", {}, {0, 0, 1, 10}, 2),
      btn2_(*this, "cmdButton3", {}, {0, 0, 1, 10}, 3) {
  setCounted(false);
  setCaption(std::string(title.empty() ? std::string_view(app.defaultTitle()) : title));
  std::vector<std::string> lines = boxLines(text);
  std::string joined;
  int textWidth = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += "\r\n";
    joined += lines[i];
    textWidth = std::max(textWidth, static_cast<int>(lines[i].size()));
  }
  std::vector<ButtonSpec> specs = buttonsOf(type);
  std::array<Button*, 3> buttons = {&btn0_, &btn1_, &btn2_};
  int buttonWidth = 10;
  // Two blank columns separate neighbours, with none after the last: three buttons take 3 * 12 - 2
  // = 34.
  int buttonsWidth = static_cast<int>(specs.size()) * (buttonWidth + 2) - 2;
  // The box never leaves the screen: a longer title is shortened when it is drawn.
  int inner = std::min(kScreenCols - 2,
                       std::max({textWidth + 4, buttonsWidth + 4, static_cast<int>(caption().size()) + 2, 24}));
  int rows = static_cast<int>(lines.size());
  int h = rows + 6;
  int w = inner + 2;
  setRect({(kScreenRows - h) / 2, (kScreenCols - w) / 2, h, w});
  lblText_.setRect({1, 2, rows, inner - 4});
  lblText_.setUseMnemonic(false);
  lblText_.setCaption(joined);
  int col = (inner - buttonsWidth) / 2;
  // Bits 8 and 9 hold the default button's index, limited to the buttons present: 0x200 asks for
  // index 2, which becomes 1 in a box with two buttons.
  int defaultIndex = std::min(static_cast<int>(specs.size()) - 1, (type >> 8) & 3);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Button& b = *buttons[i];
    if (i >= specs.size()) {
      // All three buttons exist in any box; hiding the spare ones also keeps previewKey from
      // matching them.
      b.setVisible(false);
      continue;
    }
    b.setCaption(specs[i].caption);
    b.result = specs[i].result;
    b.setRect({rows + 2, col, 1, buttonWidth});
    col += buttonWidth + 2;
    // The captured reference is to a member of this form, not to a loop variable's copy, so it
    // stays valid as long as the form does.
    b.onClick = [this, &b] {
      result_ = b.result;
      hide();
    };
    if (static_cast<int>(i) == defaultIndex) b.setDefault(true);
    if (specs[i].result == mb::Cancel) b.setCancel(true);
  }
  // A box without Cancel answers Esc with OK when OK is its only button.
  if (!cancelButton() && specs.size() == 1) btn0_.setCancel(true);
}

int MessageBoxForm::run() {
  load();
  show();
  // Focus is set before showModal, because the code after that call runs once the box has been
  // answered.
  if (Button* d = defaultButton()) d->setFocus();
  showModal();
  unload();
  // Stays 0 when the box went away without a button being clicked.
  return result_;
}

bool MessageBoxForm::previewKey(int keyCode, int shift, int charCode) {
  if (shift & kCtrlMask) return false;
  // A letter counts with or without Alt and in either case; the key code is consulted when the
  // character is no letter and Alt is down.
  char letter = 0;
  if (charCode >= 'a' && charCode <= 'z') letter = static_cast<char>(charCode - 'a' + 'A');
  else if (charCode >= 'A' && charCode <= 'Z') letter = static_cast<char>(charCode);
  else if ((shift & kAltMask) && keyCode >= key::A && keyCode <= key::A + 25) letter = static_cast<char>(keyCode);
  if (letter)
    for (Button* b : {&btn0_, &btn1_, &btn2_})
      if (b->visible() && b->accessKey() == letter) {
        b->setFocus();
        b->press();
        return true;
      }
  // Left and Right move between the buttons as Shift+Tab and Tab do.
  if ((keyCode == key::Left || keyCode == key::Right) && shift == 0) {
    if (Control* n = nextInTabOrder(activeControl(), keyCode == key::Left)) n->setFocus();
    // The arrow is used up even when there is no other control to go to.
    return true;
  }
  return false;
}

}  // namespace forms
