// What a text box shows of its text: a text the program sets shows from its beginning; while the
// user types or moves, the cursor stays inside the box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "button.h"
#include "forms_harness.h"
#include "text_box.h"

namespace forms {
namespace {

using testing::Harness;

// A dialog with a name box as wide as the file dialog's (21 cells inside its border).
struct NameForm : Form {
  explicit NameForm(Application& app) : Form(app, "frmName", FormKind::TopLevel, {0, 0, 8, 40}, "Name") {}
  TextBox txtName{*this, "txtName", {1, 2, 3, 23}, 0};
  Button cmdOK{*this, "cmdOK", "OK", {5, 2, 1, 10}, 1};
};

constexpr int kInside = 21;
const std::string kLong = "C:\\SOME\\RATHER\\LONG\\FOLDER\\PATH";  // 31 characters

struct ViewCase {
  const char* what;
  std::function<void(Harness&, NameForm&)> steps;
  std::string shown;  // the box's inside row, blanks at the end removed
  int cursorCol;      // the cursor's column inside the box; -1: not shown
};

std::string typedLong(Harness& h) {
  h.display.type(kLong);
  h.run();
  return kLong;
}

TEST(TextBox, ShowsTheTextThatItHolds) {
  const ViewCase cases[] = {
      {"a long entry, then the program puts the pattern back",
       [](Harness& h, NameForm& f) {
         typedLong(h);
         f.txtName.setText("*.*");
       },
       "*.*", 3},
      {"the pattern put back, the focus back, then a new name typed",
       [](Harness& h, NameForm& f) {
         typedLong(h);
         f.txtName.setText("*.*");
         f.cmdOK.setFocus();
         f.txtName.setFocus();
         h.display.type("..\\one.txt");
         h.run();
       },
       "..\\one.txt", 10},
      {"a long text set by the program shows its beginning", [](Harness&, NameForm& f) { f.txtName.setText(kLong); },
       kLong.substr(0, kInside), -1},
      {"the focus selects a long text and shows its beginning",
       [](Harness&, NameForm& f) {
         f.txtName.setText(kLong);
         f.cmdOK.setFocus();
         f.txtName.setFocus();
       },
       kLong.substr(0, kInside), -1},
      {"typing a long text keeps the cursor after its end", [](Harness& h, NameForm&) { typedLong(h); },
       kLong.substr(kLong.size() - kInside + 1), kInside - 1},
      {"typing after a long text set by the program scrolls to the cursor",
       [](Harness& h, NameForm& f) {
         f.txtName.setText(kLong);
         h.display.type("X");
         h.run();
       },
       (kLong + "X").substr(kLong.size() + 1 - kInside + 1), kInside - 1},
      {"Backspace at the end of a long entry: no blank cells while its start is hidden",
       [](Harness& h, NameForm&) {
         typedLong(h);
         for (int i = 0; i < 5; ++i) h.display.key(key::Backspace, 0, 8);
         h.run();
       },
       kLong.substr(kLong.size() - 5 - kInside + 1, kInside - 1), kInside - 1},
      {"Home after a long entry",
       [](Harness& h, NameForm&) {
         typedLong(h);
         h.press(key::Home);
       },
       kLong.substr(0, kInside), 0},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    NameForm form(h.app);
    form.load();
    form.show();
    form.txtName.setFocus();
    h.run();
    c.steps(h, form);
    h.app.refresh();
    const Rect box = form.txtName.screenRect();
    std::string inside = h.display.row(box.row + 1).substr(static_cast<std::size_t>(box.col + 1), kInside);
    inside.erase(inside.find_last_not_of(' ') + 1);
    EXPECT_EQ(inside, c.shown);
    const ScreenImage& image = h.display.image();
    if (c.cursorCol < 0) {
      EXPECT_FALSE(image.cursorVisible && image.cursorRow == box.row + 1) << "col " << image.cursorCol - box.col - 1;
    } else {
      EXPECT_TRUE(image.cursorVisible);
      EXPECT_EQ(image.cursorRow, box.row + 1);
      EXPECT_EQ(image.cursorCol - box.col - 1, c.cursorCol);
    }
  }
}

}  // namespace
}  // namespace forms
