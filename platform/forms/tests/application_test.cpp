#include "application.h"

#include <gtest/gtest.h>

#include "button.h"
#include "fake_clock.h"
#include "headless_display.h"
#include "label.h"
#include "menu.h"

namespace forms {
namespace {

using testing::FakeClock;

struct SimpleForm : Form {
  explicit SimpleForm(Application& app) : Form(app, "frmSimple", FormKind::TopLevel, {2, 10, 8, 40}, "Simple") {}
  Label lblHello{*this, "lblHello", "Hello", {1, 2, 1, 10}, 0};
  Button cmdOK{*this, "cmdOK", "&OK", {3, 2, 1, 10}, 1};
  Button cmdCancel{*this, "cmdCancel", "&Cancel", {3, 14, 1, 12}, 2};
};

TEST(Application, DrawsASimpleForm) {
  HeadlessDisplay display;
  FakeClock clock;
  Application app(display, clock);
  SimpleForm f(app);
  f.show();
  app.dispatch();
  for (int r = 0; r < 12; ++r) std::cout << '|' << display.row(r) << "|\n";
}

}  // namespace
}  // namespace forms
