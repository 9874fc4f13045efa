// The event loop, focus and keyboard rules, boxes, menus and the form life cycle.
#include "application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "button.h"
#include "forms_harness.h"
#include "frame.h"
#include "label.h"
#include "menu.h"
#include "option_button.h"
#include "run_error.h"
#include "text_box.h"

namespace forms {
namespace {

using testing::Harness;

// The frame window of a program, with a File menu like the suite's.
struct FrameForm : Form {
  explicit FrameForm(Application& app) : Form(app, "frmMDI", FormKind::Frame, {}) {
    onLoad = [this] {
      setCaption("Test Frame");
      show();
    };
    mnuFileAbout.onClick = [this] { log += "about;"; };
    mnuFileExit.onClick = [this] { log += "exit;"; };
  }
  Menu mnuFile{*this, "mnuFile", "&File"};
  Menu mnuFileAbout{mnuFile, "mnuFileAbout", "&About"};
  Menu mnuFileSep1{mnuFile, "mnuFileSep1", "-"};
  Menu mnuFileExit{mnuFile, "mnuFileExit", "E&xit\tCtrl+F4"};
  std::string log;
};

// A child form with buttons in a tab order that differs from their order of creation.
struct ChildForm : Form {
  ChildForm(Application& app, std::string name, Rect r) : Form(app, std::move(name), FormKind::Child, r, "Child") {
    for (Button* b : {&cmdOne, &cmdTwo, &cmdThree}) {
      b->onClick = [this, b] { log += b->name() + ".click;"; };
      b->onGotFocus = [this, b] { log += b->name() + ".got;"; };
      b->onLostFocus = [this, b] { log += b->name() + ".lost;"; };
    }
    onUnload = [this](bool& cancel) {
      log += "unload;";
      cancel = refuse;
    };
  }
  Button cmdThree{*this, "cmdThree", "&Three", {4, 1, 1, 12}, 2};
  Button cmdOne{*this, "cmdOne", "&One", {0, 1, 1, 12}, 0};
  Label lblTwo{*this, "lblTwo", "T&wo:", {2, 1, 1, 5}, 1};
  Button cmdTwo{*this, "cmdTwo", "Two", {2, 7, 1, 12}, 1};
  std::string log;
  bool refuse = false;
};

TEST(Application, ScreenOfAFrameWithAChildForm) {
  Harness h;
  FrameForm frame(h.app);
  struct Small : Form {
    explicit Small(Application& app) : Form(app, "frmSmall", FormKind::Child, {1, 2, 6, 30}, "Small") {}
    Label lblText{*this, "lblText", "Name &&", {0, 1, 1, 10}, 0};
    Button cmdOK{*this, "cmdOK", "&OK", {2, 1, 1, 10}, 1};
    Button cmdBig{*this, "cmdBig", "Big", {1, 14, 3, 10}, 2};
  } small(h.app);
  frame.load();
  small.show();
  h.app.dispatch();
  std::vector<std::string> expected = {
      "                                   Test Frame                                   ",
      " File                                                                           ",
      "                                                                                ",
      "  ############Small#############                                                ",
      "  | Name &                     |                                                ",
      "  |              +--------+    |                                                ",
      "  | >   OK   <   |  Big   |    |                                                ",
      "  |              +--------+    |                                                ",
      "  +----------------------------+                                                ",
  };
  for (std::size_t r = 0; r < expected.size(); ++r) {
    std::string row = h.display.plainRow(static_cast<int>(r));
    if (r == 3) {
      // The title bar is drawn in title colours over the top border.
      for (char& c : row)
        if (c == ' ' && &c >= &row[2] && &c < &row[32]) c = '#';
    }
    EXPECT_EQ(row, expected[r]) << "row " << r;
  }
}

TEST(Application, TabAndShiftTabFollowTheTabOrderAndSkipWhatCannotTakeFocus) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm child(h.app, "frmChild", {0, 0, 10, 30});
  frame.load();
  child.show();
  EXPECT_EQ(child.activeControl(), &child.cmdOne);
  h.press(key::Tab);
  EXPECT_EQ(child.activeControl(), &child.cmdTwo);
  h.press(key::Tab);
  EXPECT_EQ(child.activeControl(), &child.cmdThree);
  h.press(key::Tab);
  EXPECT_EQ(child.activeControl(), &child.cmdOne) << "Tab wraps round";
  h.press(key::Tab, kShiftMask);
  EXPECT_EQ(child.activeControl(), &child.cmdThree);
  child.cmdTwo.setEnabled(false);
  h.press(key::Tab, kShiftMask);
  EXPECT_EQ(child.activeControl(), &child.cmdOne) << "a disabled button is skipped";
  child.cmdTwo.setEnabled(true);
  child.cmdTwo.setVisible(false);
  h.press(key::Tab);
  EXPECT_EQ(child.activeControl(), &child.cmdThree) << "a hidden button is skipped";
  EXPECT_EQ(child.log,
            "cmdOne.got;cmdOne.lost;cmdTwo.got;cmdTwo.lost;cmdThree.got;cmdThree.lost;cmdOne.got;"
            "cmdOne.lost;cmdThree.got;cmdThree.lost;cmdOne.got;cmdOne.lost;cmdThree.got;");
}

TEST(Application, AltLetterPressesTheButtonOrFocusesPastTheLabel) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm child(h.app, "frmChild", {0, 0, 10, 30});
  frame.load();
  child.show();
  child.log.clear();
  h.press(key::A + ('T' - 'A'), kAltMask);
  EXPECT_EQ(child.log, "cmdOne.lost;cmdThree.got;cmdThree.click;");
  child.log.clear();
  h.press(key::A + ('W' - 'A'), kAltMask);
  EXPECT_EQ(child.log, "cmdThree.lost;cmdTwo.got;") << "a label's access key focuses the next control, no click";
  child.log.clear();
  h.press(key::A + ('Q' - 'A'), kAltMask);
  EXPECT_EQ(child.log, "") << "no control with that key";
}

struct DialogForm : Form {
  explicit DialogForm(Application& app) : Form(app, "frmDialog", FormKind::TopLevel, {5, 10, 10, 40}, "Dialog") {
    cmdOK.onClick = [this] { log += "ok;"; };
    cmdCancel.onClick = [this] {
      log += "cancel;";
      hide();
    };
    cmdOther.onClick = [this] { log += "other;"; };
    txtName.onKeyPress = [this](int& ch) { log += "key" + std::to_string(ch) + ";"; };
    onLoad = [this] {
      cmdOK.setDefault(true);
      cmdCancel.setCancel(true);
    };
  }
  TextBox txtName{*this, "txtName", {0, 1, 3, 20}, 0, "abc"};
  Button cmdOK{*this, "cmdOK", "OK", {0, 24, 3, 12}, 1};
  Button cmdCancel{*this, "cmdCancel", "Cancel", {3, 24, 3, 12}, 2};
  Button cmdOther{*this, "cmdOther", "&Other", {6, 24, 1, 12}, 3};
  std::string log;
};

TEST(Application, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  Harness h;
  DialogForm dlg(h.app);
  dlg.show();
  ASSERT_EQ(dlg.activeControl(), &dlg.txtName);
  h.press(key::Enter, 0, 13);
  EXPECT_EQ(dlg.log, "ok;") << "Enter in the text box presses the default button and types nothing";
  dlg.cmdOther.setFocus();
  h.press(key::Enter, 0, 13);
  EXPECT_EQ(dlg.log, "ok;other;") << "Enter on another button presses that button";
  h.press(key::Space, 0, ' ');
  EXPECT_EQ(dlg.log, "ok;other;other;") << "so does the space bar";
  h.press(key::Escape, 0, 27);
  EXPECT_EQ(dlg.log, "ok;other;other;cancel;");
  EXPECT_FALSE(dlg.visible());
}

// A character that a terminal may send for Alt+O with the eighth bit set ("\u00ef", code page 437
// 139): typed into the focused text box, Alt+O where the focus is on a button, or where the form
// says it types every character itself.
TEST(Application, EightBitAltCharacterIsTypedOnlyWhereTypingIsExpected) {
  Harness h;
  DialogForm dlg(h.app);
  dlg.show();
  ASSERT_EQ(dlg.activeControl(), &dlg.txtName);
  const KeyInput metaO{0, 0, 139, key::A + ('O' - 'A'), kAltMask};
  h.display.push(metaO);
  h.run();
  EXPECT_EQ(dlg.log, "key139;");
  dlg.cmdOK.setFocus();
  h.display.push(metaO);
  h.run();
  EXPECT_EQ(dlg.log, "key139;other;") << "Alt+O presses &Other";
  bool typing = true;
  dlg.expectsTyping = [&typing] { return typing; };
  dlg.cmdOK.onKeyPress = [&dlg](int& ch) { dlg.log += "typed" + std::to_string(ch) + ";"; };
  dlg.cmdOK.setFocus();
  dlg.log.clear();
  h.display.push(metaO);
  h.run();
  EXPECT_EQ(dlg.log, "typed139;") << "the form wants every character typed";
  typing = false;
  h.display.push(metaO);
  h.run();
  EXPECT_EQ(dlg.log, "typed139;other;");
}

TEST(Application, TextBoxSelectsAllOnFocusAndEditsWithTheUsualKeys) {
  Harness h;
  DialogForm dlg(h.app);
  int changes = 0;
  dlg.txtName.onChange = [&] { ++changes; };
  dlg.show();
  EXPECT_EQ(dlg.txtName.selectedText(), "abc");
  h.display.type("x");
  h.run();
  EXPECT_EQ(dlg.txtName.text(), "x") << "typing replaces the selection";
  h.display.type("yz");
  h.display.key(key::Left);
  h.display.key(key::Backspace, 0, 8);
  h.display.key(key::Home);
  h.display.key(key::Delete);
  h.display.key(key::End, kShiftMask);
  h.run();
  EXPECT_EQ(dlg.txtName.text(), "z");
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(h.display.image().cursorVisible) << "the focused text box shows the cursor";
  dlg.cmdOther.setFocus();
  h.app.refresh();
  EXPECT_FALSE(h.display.image().cursorVisible);
}

struct BoxCase {
  int type;
  std::vector<KeyInput> keys;
  int result;
};

class MessageBoxResults : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxResults, KeysGiveTheButtonsResults) {
  Harness h;
  const BoxCase& c = GetParam();
  for (const KeyInput& k : c.keys) h.display.key(k.keyCode, k.shift, k.charCode);
  EXPECT_EQ(h.app.messageBox("Save Block?", c.type, "Block Has Been Changed"), c.result);
  EXPECT_EQ(h.display.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxResults,
    ::testing::Values(BoxCase{0, {{key::Enter, 0, 13}}, 1}, BoxCase{0, {{key::Escape, 0, 27}}, 1},
                      BoxCase{515, {{key::Enter, 0, 13}}, 2} /* Cancel is the default */,
                      BoxCase{515, {{key::A + 24, 0, 'y'}}, 6}, BoxCase{515, {{key::A + 13, kShiftMask, 'N'}}, 7},
                      BoxCase{515, {{key::A + 24, kAltMask, 0}}, 6}, BoxCase{515, {{key::Escape, 0, 27}}, 2},
                      BoxCase{515, {{key::Tab, 0, 9}, {key::Enter, 0, 13}}, 6},
                      BoxCase{515, {{key::Left, 0, 0}, {key::Enter, 0, 13}}, 7}, BoxCase{3, {{key::Enter, 0, 13}}, 6},
                      BoxCase{4, {{key::Escape, 0, 27}, {key::A + 13, 0, 'n'}}, 7}),
    [](const ::testing::TestParamInfo<BoxCase>& p) {
      return "type" + std::to_string(p.param.type) + "_result" + std::to_string(p.param.result) + "_" +
             std::to_string(p.index);
    });

TEST(Application, MessageBoxShowsTitleTextAndButtonsAndIsNotCounted) {
  Harness h;
  DialogForm dlg(h.app);
  dlg.show();
  int countInside = -1;
  std::pair<int, int> first{-1, -1}, second{-1, -1};
  h.display.onIdle = [&] {
    countInside = h.app.formCount();
    first = h.display.find("First line");
    second = h.display.find("Second line");
    h.display.key(key::Enter, 0, 13);
    h.display.onIdle = nullptr;
  };
  h.app.messageBox("First line\r\nSecond line", 515, "Question");
  EXPECT_EQ(countInside, 1);
  EXPECT_GE(first.first, 0) << "the box was on the screen";
  EXPECT_EQ(second.first, first.first + 1) << "CR LF breaks the line";
  EXPECT_EQ(second.second, first.second);
  h.app.refresh();
  EXPECT_EQ(h.display.find("First line").first, -1) << "and is gone once answered";
}

TEST(Application, MessageBoxLayout) {
  Harness h;
  std::vector<std::string> seen;
  h.display.onIdle = [&] {
    for (int r = 0; r < kScreenRows; ++r) seen.push_back(h.display.plainRow(r));
    h.display.key(key::Escape, 0, 27);
    h.display.onIdle = nullptr;
  };
  EXPECT_EQ(h.app.messageBox("Save Block?", 515, "Block Has Been Changed"), 2);
  std::string all;
  for (auto& s : seen) all += s + "\n";
  EXPECT_NE(all.find("Block Has Been Changed"), std::string::npos) << all;
  EXPECT_NE(all.find("Save Block?"), std::string::npos) << all;
  EXPECT_NE(all.find(" Yes "), std::string::npos) << all;
  EXPECT_NE(all.find(" No "), std::string::npos) << all;
  EXPECT_NE(all.find("> Cancel <"), std::string::npos) << "the default has the focus\n" << all;
}

TEST(Application, MessageBoxWithoutTitleUsesTheDefaultTitle) {
  Harness h;
  h.app.setDefaultTitle("Hexcraft");
  std::string title;
  h.display.onIdle = [&] {
    title = h.display.row(h.display.find("Hexcraft").first);
    h.display.key(key::Enter, 0, 13);
    h.display.onIdle = nullptr;
  };
  h.app.messageBox("\"Main Menu\" must be the last form to be unloaded!", 0);
  EXPECT_NE(title.find("Hexcraft"), std::string::npos);
}

TEST(Application, InputBoxConfirmsTypedOrDefaultTextAndCancelGivesEmpty) {
  Harness h;
  h.display.type("&H100");
  h.display.key(key::Enter, 0, 13);
  EXPECT_EQ(h.app.inputBox("Jump To Where (up to 1000)?", "Jump", "1"), "&H100");
  h.display.key(key::Enter, 0, 13);
  EXPECT_EQ(h.app.inputBox("Prompt", "Title", "1"), "1");
  h.display.type("abc");
  h.display.key(key::Escape, 0, 27);
  EXPECT_EQ(h.app.inputBox("Prompt", "Title", "1"), "");
  // Cancel by mouse: find the button on the screen while the box is up.
  h.display.onIdle = [&] {
    auto [r, c] = h.display.find("Cancel");
    h.display.click(r, c);
    h.display.onIdle = nullptr;
  };
  EXPECT_EQ(h.app.inputBox("Prompt", "Title", "keep"), "");
}

TEST(Application, UnloadHandlerCanRefuseAndTheFrameClosesItsChildrenFirst) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm a(h.app, "frmA", {0, 0, 10, 30});
  ChildForm b(h.app, "frmB", {0, 40, 10, 30});
  std::string frameLog;
  frame.onUnload = [&](bool&) { frameLog += "frame.unload;"; };
  frame.load();
  a.show();
  b.show();
  EXPECT_EQ(h.app.dispatch(), 3);
  a.log.clear();
  a.refuse = true;
  EXPECT_FALSE(frame.unload());
  EXPECT_TRUE(frame.loaded()) << "a refusing child keeps the frame";
  EXPECT_TRUE(a.loaded());
  EXPECT_FALSE(b.loaded()) << "the other child closed through its own handler";
  EXPECT_EQ(frameLog, "") << "the frame's own handler does not run while a child refuses";
  EXPECT_EQ(h.app.formCount(), 2);
  a.refuse = false;
  EXPECT_TRUE(frame.unload());
  EXPECT_FALSE(a.loaded());
  EXPECT_EQ(frameLog, "frame.unload;");
  EXPECT_EQ(h.app.dispatch(), 0);
  EXPECT_EQ(a.log, "unload;unload;");
}

TEST(Application, LoadingALoadedFormDoesNothingAndDesignValuesComeBack) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm a(h.app, "frmA", {0, 0, 10, 30});
  int loads = 0;
  a.onLoad = [&] {
    ++loads;
    a.show();
  };
  frame.load();
  a.load();
  a.cmdOne.setCaption("Changed");
  a.setCaption("Run time");
  a.load();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(a.cmdOne.caption(), "Changed");
  a.unload();
  a.load();
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(a.cmdOne.caption(), "&One");
  EXPECT_EQ(a.caption(), "Child");
}

TEST(Application, LoadHandlerMayUnloadItsOwnForm) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm a(h.app, "frmA", {0, 0, 10, 30});
  a.onLoad = [&] { a.unload(); };
  frame.load();
  EXPECT_FALSE(a.load());
  EXPECT_EQ(h.app.formCount(), 1);
}

TEST(Application, ModalFormsNestAndOnlyTheTopOneAnswers) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm behind(h.app, "frmBehind", {0, 0, 10, 30});
  DialogForm dlg(h.app);
  frame.load();
  behind.show();
  int answer = 0;
  dlg.cmdOther.onClick = [&] { answer = h.app.messageBox("Sure?", 4, "Q"); };
  // Inside the dialog: Alt+O opens the nested box, "n" answers it, Alt+T (a key of the form
  // behind) does nothing, Esc closes the dialog.
  h.display.key(key::A + ('O' - 'A'), kAltMask);
  h.display.key(key::A + ('N' - 'A'), 0, 'n');
  h.display.key(key::A + ('T' - 'A'), kAltMask);
  h.display.key(key::Escape, 0, 27);
  behind.log.clear();
  dlg.showModal();
  EXPECT_EQ(answer, mb::No);
  EXPECT_EQ(dlg.log, "cancel;");
  EXPECT_EQ(behind.log, "");
  EXPECT_TRUE(dlg.loaded()) << "hiding ends the modal loop; the form stays loaded";
}

TEST(Application, AModalLoopEndsWhenItsFormIsUnloaded) {
  Harness h;
  DialogForm dlg(h.app);
  dlg.cmdOther.onClick = [&] { dlg.unload(); };
  h.display.key(key::A + ('O' - 'A'), kAltMask);
  dlg.showModal();
  EXPECT_FALSE(dlg.loaded());
}

TEST(Application, RunErrorsLeaveTheLoopForTheProgramsHandler) {
  Harness h;
  DialogForm dlg(h.app);
  dlg.cmdOK.onClick = [] { throw platform::RunError(platform::kDiskFull); };
  dlg.show();
  h.display.key(key::Enter, 0, 13);
  try {
    h.app.dispatch();
    FAIL() << "no error";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.number(), 61);
  }
}

TEST(Application, DoubleClickNeedsASecondPressSoonOnTheSameCell) {
  struct Case {
    long long gapMs;
    int secondCol;
    bool dbl;
  };
  for (Case c : {Case{100, 5, true}, Case{400, 5, true}, Case{401, 5, false}, Case{100, 6, false}}) {
    Harness h;
    DialogForm dlg(h.app);
    std::string log;
    dlg.cmdOther.onClick = [&] { log += "click;"; };
    dlg.cmdOther.onDblClick = [&] { log += "dbl;"; };
    dlg.show();
    Rect r = dlg.cmdOther.screenRect();
    h.display.click(r.row, r.col + 5);
    h.run();
    h.clock.advance(c.gapMs);
    h.display.click(r.row, r.col + c.secondCol);
    h.run();
    EXPECT_EQ(log, c.dbl ? "click;dbl;" : "click;click;") << "gap " << c.gapMs << " col " << c.secondCol;
  }
}

TEST(Application, ClickNeedsTheReleaseOverTheControl) {
  Harness h;
  DialogForm dlg(h.app);
  dlg.show();
  Rect r = dlg.cmdOther.screenRect();
  h.display.mouse(MouseAction::Press, r.row, r.col + 1);
  h.display.mouse(MouseAction::Release, r.row + 5, r.col + 1);
  h.run();
  EXPECT_EQ(dlg.log, "");
  EXPECT_EQ(dlg.activeControl(), &dlg.cmdOther) << "the press focused it";
}

TEST(Application, F10OpensTheMenuAndArrowsAndEnterChooseAnItem) {
  Harness h;
  FrameForm frame(h.app);
  frame.load();
  h.press(key::F10);
  EXPECT_TRUE(h.app.menuOpen());
  // The drop-down: About, a separator and Exit with its shortcut right-aligned.
  auto [r, c] = h.display.find("About");
  ASSERT_EQ(r, 3);
  EXPECT_EQ(h.display.plainRow(2).substr(0, 20), "+-----------------+ ");
  EXPECT_EQ(h.display.plainRow(3).substr(0, 19), "| About           |");
  EXPECT_EQ(h.display.plainRow(4).substr(0, 19), "+-----------------+");
  EXPECT_EQ(h.display.plainRow(5).substr(0, 19), "| Exit    Ctrl+F4 |");
  h.press(key::Down);  // past the separator to Exit
  h.press(key::Enter, 0, 13);
  EXPECT_EQ(frame.log, "exit;");
  EXPECT_FALSE(h.app.menuOpen());
  h.press(key::A + ('F' - 'A'), kAltMask);
  h.press(key::A + ('A' - 'A'), 0, 'a');
  EXPECT_EQ(frame.log, "exit;about;") << "Alt+F opens the title, a letter chooses the item";
  h.press(key::F10);
  h.press(key::Escape, 0, 27);
  EXPECT_FALSE(h.app.menuOpen());
  EXPECT_EQ(frame.log, "exit;about;");
}

TEST(Application, MenuByMouse) {
  Harness h;
  FrameForm frame(h.app);
  frame.load();
  h.display.click(1, 2);
  h.run();
  ASSERT_TRUE(h.app.menuOpen());
  auto [r, c] = h.display.find("Exit");
  h.display.click(r, c);
  h.run();
  EXPECT_EQ(frame.log, "exit;");
  EXPECT_FALSE(h.app.menuOpen());
  h.display.click(1, 2);
  h.display.click(20, 60);  // a press elsewhere closes the menu
  h.run();
  EXPECT_FALSE(h.app.menuOpen());
  EXPECT_EQ(frame.log, "exit;");
}

TEST(Application, CtrlF4IsTheExitShortcutWhereverTheFocusIs) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm child(h.app, "frmChild", {0, 0, 10, 30});
  frame.load();
  child.show();
  h.press(key::F4, kCtrlMask);
  EXPECT_EQ(frame.log, "exit;");
  h.press(key::F4);
  EXPECT_EQ(frame.log, "exit;") << "F4 alone is no shortcut";
  frame.mnuFileExit.setEnabled(false);
  h.press(key::F4, kCtrlMask);
  EXPECT_EQ(frame.log, "exit;") << "a disabled item does not answer";
}

TEST(Application, MinimisedChildShowsAsATitleAtTheBottomAndAClickRestoresIt) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm a(h.app, "frmA", {0, 0, 10, 30});
  ChildForm b(h.app, "frmB", {3, 40, 10, 30});
  frame.load();
  a.show();
  b.show();
  a.setCaption("Main Menu  --  Hexcraft v1.20 (Kestrel)");
  a.setWindowState(WindowState::Minimized);
  h.app.dispatch();
  EXPECT_EQ(h.display.row(24).substr(0, 20), std::string("\xF0 Main Menu  --  H  "));
  EXPECT_EQ(h.display.row(3).substr(0, 30), std::string(30, ' ')) << "its window is not drawn";
  EXPECT_EQ(h.app.activeForm(), &b);
  h.display.click(24, 3);
  h.run();
  EXPECT_EQ(a.windowState(), WindowState::Normal);
  EXPECT_EQ(h.app.activeForm(), &a);
}

TEST(Application, ActiveFormIsTheTopmostShownChild) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm a(h.app, "frmA", {0, 0, 10, 30});
  ChildForm b(h.app, "frmB", {0, 40, 10, 30});
  frame.load();
  a.show();
  b.show();
  EXPECT_EQ(h.app.activeForm(), &b);
  h.press(key::A + ('O' - 'A'), kAltMask);
  EXPECT_EQ(b.log.find("cmdOne.click"), b.log.size() - std::string("cmdOne.click;").size());
  h.display.click(3, 5);  // a click on a brings it to the front
  h.run();
  EXPECT_EQ(h.app.activeForm(), &a);
  b.unload();
  a.hide();
  EXPECT_EQ(h.app.activeForm(), &frame);
}

TEST(Application, DisplaySettingsColourTheScreen) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm child(h.app, "frmChild", {0, 0, 10, 30});
  frame.load();
  child.show();
  h.app.setDisplaySetting(setting::TitleBack, 4);
  h.app.setDisplaySetting(setting::Desktop, 2);
  h.app.setDisplaySetting(setting::MenuBack, 3);
  h.app.dispatch();
  EXPECT_EQ(h.display.backRow(0), std::string(80, '4')) << "frame title";
  EXPECT_EQ(h.display.backRow(2).substr(0, 30), std::string(30, '4')) << "the active child's title bar";
  EXPECT_EQ(h.display.backRow(1), std::string(80, '3')) << "menu bar";
  EXPECT_EQ(h.display.backRow(12).substr(40), std::string(40, '2')) << "desktop";
  // Highlight 15 colours the access keys and focus marks; 0 draws them plainly.
  Rect one = child.cmdOne.screenRect();
  int buttonText = h.app.displaySetting(setting::ButtonText);
  h.app.setDisplaySetting(setting::Highlight, 14);
  h.app.dispatch();
  std::string fore = h.display.foreRow(one.row).substr(static_cast<std::size_t>(one.col), 12);
  EXPECT_EQ(fore[0], 'E') << "focus mark";
  EXPECT_NE(fore.find('E', 1), std::string::npos) << "access key";
  h.app.setDisplaySetting(setting::Highlight, 0);
  h.app.dispatch();
  fore = h.display.foreRow(one.row).substr(static_cast<std::size_t>(one.col), 12);
  EXPECT_EQ(fore, std::string(12, "0123456789ABCDEF"[buttonText]));
}

// The characters of a screen row's cells that are drawn underlined, from `col` on for `width`.
std::string underlined(const HeadlessDisplay& d, int row, int col = 0, int width = kScreenCols) {
  std::string marks = d.underlineRow(row), text = d.row(row), out;
  for (int c = col; c < col + width && c < kScreenCols; ++c)
    if (marks[static_cast<std::size_t>(c)] == '_') out += text[static_cast<std::size_t>(c)];
  return out;
}

class AccessKeysUnderlined : public ::testing::TestWithParam<int> {};

// Access-key letters are underlined whatever setting 15 holds, so they stay visible when it is 0;
// the highlight colour is added where the setting gives one.
TEST_P(AccessKeysUnderlined, OnButtonsLabelsFramesOptionsAndMenus) {
  Harness h;
  FrameForm frame(h.app);
  struct Keys : Form {
    explicit Keys(Application& app) : Form(app, "frmKeys", FormKind::Child, {0, 0, 14, 40}, "Keys") {}
    Button cmdOne{*this, "cmdOne", "&One", {0, 1, 1, 12}, 0};
    Button cmdBig{*this, "cmdBig", "Bi&g", {0, 20, 3, 10}, 1};
    Button cmdPlain{*this, "cmdPlain", "Plain", {4, 20, 1, 10}, 2};
    Button cmdOff{*this, "cmdOff", "&Off", {6, 20, 1, 10}, 3};
    Label lblName{*this, "lblName", "Fish && &Chips", {2, 1, 1, 16}, 4};
    Label lblAmp{*this, "lblAmp", "Name &&", {3, 1, 1, 16}, 5};
    Frame fraBox{*this, "fraBox", "&Side", {5, 1, 4, 16}, 6};
    OptionButton optLeft{fraBox, "optLeft", "&Left", {0, 0, 1, 12}, 7};
  } form(h.app);
  frame.load();
  form.show();
  form.cmdOff.setEnabled(false);
  h.app.setDisplaySetting(setting::Highlight, GetParam());
  h.app.dispatch();

  struct Expect {
    const Control* control;
    int row;  // within the control
    std::string letters;
  };
  const std::vector<Expect> cases = {
      {&form.cmdOne, 0, "O"},  {&form.cmdBig, 1, "g"}, {&form.cmdPlain, 0, ""}, {&form.cmdOff, 0, ""},
      {&form.lblName, 0, "C"}, {&form.lblAmp, 0, ""},  {&form.fraBox, 0, "S"},  {&form.optLeft, 0, "L"},
  };
  for (const Expect& e : cases) {
    Rect r = e.control->screenRect();
    EXPECT_EQ(underlined(h.display, r.row + e.row, r.col, r.width), e.letters) << e.control->name();
  }
  EXPECT_EQ(underlined(h.display, 1), "F") << "menu title";

  // The button's key letter takes the highlight colour only where setting 15 gives one.
  Rect one = form.cmdOne.screenRect();
  auto keyCol = static_cast<std::size_t>(h.display.underlineRow(one.row).find('_'));
  char buttonText = "0123456789ABCDEF"[h.app.displaySetting(setting::ButtonText)];
  EXPECT_EQ(h.display.foreRow(one.row)[keyCol], GetParam() == 0 ? buttonText : "0123456789ABCDEF"[GetParam()]);

  // A disabled button's caption has no letter marked, in colour or underline: its key does nothing.
  Rect off = form.cmdOff.screenRect();
  EXPECT_EQ(h.display.foreRow(off.row).substr(static_cast<std::size_t>(off.col) + 1, 8),
            std::string(8, "0123456789ABCDEF"[h.app.displaySetting(setting::DisabledText)]))
      << h.display.row(off.row);

  // An open menu: the highlighted title and item keep their underline; a disabled item has none.
  frame.mnuFileExit.setEnabled(false);
  h.press(key::F10);
  ASSERT_TRUE(h.app.menuOpen());
  EXPECT_EQ(underlined(h.display, 1), "F");
  auto [aboutRow, aboutCol] = h.display.find("About");
  ASSERT_GE(aboutRow, 0);
  EXPECT_EQ(underlined(h.display, aboutRow), "A");
  EXPECT_EQ(underlined(h.display, aboutRow + 2), "");
  EXPECT_EQ(h.display.foreRow(aboutRow + 2)[static_cast<std::size_t>(aboutCol) + 1],
            "0123456789ABCDEF"[h.app.displaySetting(setting::DisabledText)])
      << "the x of the disabled E&xit";
  h.press(key::Escape, 0, 27);
  EXPECT_EQ(underlined(h.display, aboutRow), "O") << "the drop-down is gone, the button under it shows again";
}

INSTANTIATE_TEST_SUITE_P(Highlight, AccessKeysUnderlined, ::testing::Values(14, 0));

TEST(Application, DispatchWaitsBrieflyAndReportsTheLoadedForms) {
  Harness h;
  FrameForm frame(h.app);
  ChildForm child(h.app, "frmChild", {0, 0, 10, 30});
  EXPECT_EQ(h.app.dispatch(), 0);
  frame.load();
  child.load();
  EXPECT_EQ(h.app.dispatch(), 2);
  int before = h.display.presentCount();
  h.app.dispatch();
  EXPECT_GT(h.display.presentCount(), before) << "every turn presents the screen";
}

// An idle wait for input ends just past the next whole second of the clock, never later: the
// idle loop then sees every new second, and wakes once in each.
TEST(Application, AnIdleWaitEndsJustPastTheNextWholeSecond) {
  Harness h;
  const int past = Application::kPastTheSecondMs;
  const struct {
    double seconds;
    long long waitMs;
  } cases[] = {
      {1000.0, 1000 + past}, {1000.25, 750 + past}, {1000.999, 1 + past}, {86399.5, 500 + past}, {0.0, 1000 + past}};
  for (const auto& c : cases) {
    h.clock.setSeconds(c.seconds);
    EXPECT_EQ(h.app.idleWait().count(), c.waitMs) << "at " << c.seconds << " s";
  }
}

TEST(Application, HidingTheScreenSuspendsTheDisplay) {
  Harness h;
  FrameForm frame(h.app);
  frame.load();
  h.app.dispatch();
  int presents = h.display.presentCount();
  h.app.hideScreen();
  EXPECT_TRUE(h.display.suspended());
  h.app.dispatch();
  EXPECT_EQ(h.display.presentCount(), presents) << "nothing is drawn while hidden";
  h.app.showScreen();
  EXPECT_FALSE(h.display.suspended());
  EXPECT_GT(h.display.presentCount(), presents);
}

}  // namespace
}  // namespace forms
