// The controls beyond buttons and labels: lists, picture box, option buttons, frames, the drive,
// directory and file lists, and the failure-policy helpers.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "application.h"
#include "button.h"
#include "caption_text.h"
#include "dir_list.h"
#include "drive_list.h"
#include "failure_policies.h"
#include "fake_clock.h"
#include "fake_file_system.h"
#include "file_list.h"
#include "forms_harness.h"
#include "frame.h"
#include "headless_display.h"
#include "label.h"
#include "list_box.h"
#include "option_button.h"
#include "picture_box.h"
#include "run_error.h"
#include "text_box.h"

namespace forms {
namespace {

using testing::FakeClock;
using testing::FakeFileSystem;
using testing::Harness;

// The toolkit harness over a directory tree in memory (the application only keeps its address
// while constructed).
struct Rig : Harness {
  Rig() : Harness(&fs) {}
  FakeFileSystem fs;
};

// Counts the events of one list. The list is 12 rows high with its border, which leaves 10 rows
// for lines.
struct ListForm : Form {
  explicit ListForm(Application& app) : Form(app, "frmList", FormKind::TopLevel, {0, 0, 16, 78}, "List") {
    lstLines.onClick = [this] { ++clicks; };
    lstLines.onDblClick = [this] { ++dblClicks; };
  }
  ListBox lstLines{*this, "lstLines", {1, 0, 12, 74}, 0};
  int clicks = 0, dblClicks = 0;
};

TEST(ListBox, HundredThousandLinesScrollByKeysWheelAndScrollBarAndDrawOnlyWhatShows) {
  Rig r;
  ListForm f(r.app);
  f.load();
  for (int i = 0; i < 100000; ++i) f.lstLines.addItem("line " + std::to_string(i));
  f.show();
  r.app.dispatch();
  EXPECT_EQ(f.lstLines.linesDrawn(), 10);
  Rect inner = f.lstLines.screenClientRect();
  EXPECT_EQ(r.display.row(inner.row).substr(static_cast<std::size_t>(inner.col), 6), "line 0");
  r.press(key::End);
  EXPECT_EQ(f.lstLines.listIndex(), 99999);
  EXPECT_EQ(f.lstLines.topIndex(), 99990);
  EXPECT_EQ(r.display.row(inner.row + 9).substr(static_cast<std::size_t>(inner.col), 10), "line 99999");
  EXPECT_EQ(f.lstLines.linesDrawn(), 10);
  r.press(key::PageUp);
  EXPECT_EQ(f.lstLines.listIndex(), 99989);
  r.press(key::Home);
  r.press(key::Down);
  EXPECT_EQ(f.lstLines.listIndex(), 1);
  EXPECT_EQ(f.clicks, 4) << "each keyboard move that changes the selection clicks";
  r.display.mouse(MouseAction::WheelDown, inner.row + 2, inner.col + 3);
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), 3);
  // Scroll bar in the right border: the arrow below, then the track below the thumb.
  Rect outer = f.lstLines.screenRect();
  r.display.click(outer.row + outer.height - 2, outer.col + outer.width - 1);
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), 4);
  r.display.click(outer.row + outer.height - 4, outer.col + outer.width - 1);
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), 14);
  EXPECT_EQ(f.lstLines.listIndex(), 1) << "scrolling leaves the selection";

  // Dragging the thumb (on track row 14 * 7 / 99990 = 0, the screen row after the arrow) moves
  // the list with it: to the end of the track is the end of the list, halfway is halfway.
  const int barCol = outer.col + outer.width - 1;
  const int trackTop = outer.row + 2, trackEnd = outer.row + outer.height - 3;
  ASSERT_EQ(r.display.image().at(trackTop, barCol).ch, glyph::Block);
  r.display.mouse(MouseAction::Press, trackTop, barCol);
  r.display.mouse(MouseAction::Move, trackEnd, barCol);
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), 99990);
  EXPECT_EQ(r.display.image().at(trackEnd, barCol).ch, glyph::Block) << "the thumb follows the pointer";
  r.display.mouse(MouseAction::Move, trackTop + 3, barCol + 5);  // off the bar, still held
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), (3 * 99990 + 6) / 7);
  EXPECT_EQ(r.display.image().at(trackTop + 3, barCol).ch, glyph::Block);
  r.display.mouse(MouseAction::Move, outer.row - 5, barCol);  // above the bar
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), 0);
  r.display.mouse(MouseAction::Release, outer.row - 5, barCol);
  r.display.mouse(MouseAction::Move, trackEnd, barCol);  // released: moves do nothing
  r.run();
  EXPECT_EQ(f.lstLines.topIndex(), 0);
  EXPECT_EQ(f.lstLines.listIndex(), 1) << "dragging leaves the selection";
}

TEST(ListBox, ClickSelectsAndDoubleClickChooses) {
  Rig r;
  ListForm f(r.app);
  f.load();
  for (const char* s : {"Filename", "-----", "A.TXT"}) f.lstLines.addItem(s);
  f.show();
  Rect inner = f.lstLines.screenClientRect();
  r.display.click(inner.row + 2, inner.col + 1);
  r.run();
  EXPECT_EQ(f.lstLines.text(), "A.TXT");
  // The fake clock moves by so little that the second click on the same line counts as a double
  // click. It raises onDblClick in place of a second onClick, hence one of each.
  r.clock.advance(100);
  r.display.click(inner.row + 2, inner.col + 1);
  r.run();
  EXPECT_EQ(f.clicks, 1);
  EXPECT_EQ(f.dblClicks, 1);
  r.display.click(inner.row + 5, inner.col + 1);  // below the last line
  r.run();
  // A click on the empty rows below the last line leaves the selection where it was.
  EXPECT_EQ(f.lstLines.listIndex(), 2);
  EXPECT_THROW(f.lstLines.list(3), platform::RunError);
}

// Selecting an option button passes the focus on to pctHex, whose border style then follows from
// its focus events. The key and click handlers write to one string, so a test can check the order
// of events as well as their values.
struct PictureForm : Form {
  explicit PictureForm(Application& app) : Form(app, "frmPicture", FormKind::TopLevel, {0, 0, 20, 60}, "Pic") {
    pctHex.onGotFocus = [this] { pctHex.setBorderStyle(2); };
    pctHex.onLostFocus = [this] { pctHex.setBorderStyle(1); };
    pctHex.onMouseMove = [this](int, int, float x, float y) {
      lastX = x;
      lastY = y;
    };
    // Key codes are logged as "code/shift;" and characters as "c" with their number, so both kinds
    // can be told apart in one string.
    pctHex.onKeyDown = [this](int& k, int shift) { keys += std::to_string(k) + "/" + std::to_string(shift) + ";"; };
    pctHex.onKeyPress = [this](int& ch) { keys += "c" + std::to_string(ch) + ";"; };
    pctHex.onClick = [this] { keys += "click;"; };
    optHEX.onClick = [this] { pctHex.setFocus(); };
    optASCII.onClick = [this] { pctHex.setFocus(); };
  }
  // Has tab index 0 and therefore holds the focus when the form is first shown.
  Button cmdSave{*this, "cmdSave", "&Save", {0, 30, 1, 10}, 0};
  OptionButton optHEX{*this, "optHEX", "&HEX", {0, 0, 1, 12}, 1};
  OptionButton optASCII{*this, "optASCII", "&ASCII", {1, 0, 1, 12}, 2};
  // The border takes one cell on each side, so 17 x 51 leaves 15 rows of 49 columns to print on.
  PictureBox pctHex{*this, "pctHex", {2, 0, 17, 51}, 3};
  Frame fraBox{*this, "fraBox", "", {2, 52, 5, 6}, 4};
  // Its parent is the frame, so its position counts from the frame and not from the form.
  Label lblInside{fraBox, "lblInside", "ab", {0, 0, 3, 4}, 5};
  float lastX = -1, lastY = -1;
  std::string keys;
};

TEST(PictureBox, PrintsAtThePrintPositionInsideItsBorder) {
  Rig r;
  PictureForm f(r.app);
  f.show();
  f.pctHex.cls();
  f.pctHex.print(" 41 42");
  // Printing moves the column by the six characters printed. endLine then goes to column 0 of the
  // next row.
  EXPECT_EQ(f.pctHex.printCol(), 6);
  f.pctHex.endLine();
  EXPECT_EQ(f.pctHex.printCol(), 0);
  EXPECT_EQ(f.pctHex.printRow(), 1);
  // The print position takes the column first and then the row, the other way round from
  // rectangles and from surface().at. The '<' replaces the blank at column 3 between "41" and
  // "42".
  f.pctHex.setPrintPosition(3, 0);
  f.pctHex.print("<");
  // Columns 47 and 48 are the last two of 49, so X and Y show and Z is dropped.
  f.pctHex.setPrintPosition(47, 14);
  f.pctHex.print("XYZ");  // runs past the right edge: only what fits shows
  f.pctHex.setPrintPosition(0, 15);
  f.pctHex.print("below");  // row 15 is outside the 15 rows
  // Brings the printed text to the display before the rows are read, as this test runs no
  // dispatch.
  f.pctHex.refresh();
  Rect in = f.pctHex.screenClientRect();
  EXPECT_EQ(in.height, 15);
  EXPECT_EQ(in.width, 49);
  EXPECT_EQ(r.display.row(in.row).substr(static_cast<std::size_t>(in.col), 7), " 41<42 ");
  // The four characters from column 46 are a blank, X, Y and the border's vertical line, which
  // proves that Z did not overwrite the border.
  EXPECT_EQ(r.display.row(in.row + 14).substr(static_cast<std::size_t>(in.col + 46), 4),
            " XY" + std::string(1, '\xB3'));
  EXPECT_EQ(r.display.find("below").first, -1);
  EXPECT_EQ(f.pctHex.surface().at(0, 3).ch, '<');
}

TEST(PictureBox, OptionClickFocusesItAndTheBorderFollowsTheFocus) {
  Rig r;
  PictureForm f(r.app);
  f.show();
  EXPECT_EQ(f.activeControl(), &f.cmdSave);
  // Setting the value raises onClick, the handler moves the focus to pctHex, and its onGotFocus
  // sets the double border, all before setValue returns.
  f.optHEX.setValue(true);
  EXPECT_EQ(f.activeControl(), &f.pctHex) << "selecting counts as a click";
  EXPECT_EQ(f.pctHex.borderStyle(), 2);
  r.app.dispatch();
  Rect outer = f.pctHex.screenRect();
  // The cast is needed because a plain char may be signed, and 0xC9 would then compare as a
  // negative number. It is the upper left corner of a double border in code page 437.
  EXPECT_EQ(static_cast<unsigned char>(r.display.row(outer.row)[static_cast<std::size_t>(outer.col)]), 0xC9)
      << "double border";
  // Alt with the marked letter of "&ASCII" selects that option.
  r.press(key::A + ('A' - 'A'), kAltMask);
  EXPECT_TRUE(f.optASCII.value());
  EXPECT_FALSE(f.optHEX.value()) << "one of the group";
  f.cmdSave.setFocus();
  EXPECT_EQ(f.pctHex.borderStyle(), 1);
}

TEST(PictureBox, KeyAndMouseEventsInCellsOfItsInside) {
  Rig r;
  PictureForm f(r.app);
  f.show();
  f.pctHex.setFocus();
  // Drops whatever the setup logged, so the comparison below sees just the keys that follow.
  f.keys.clear();
  r.press(key::PageDown);
  r.press(key::Left, kShiftMask);
  r.display.type("a");
  r.run();
  // PageDown and Left raise a key-down event alone. A typed "a" raises key-down with the key's
  // code 65 and then key-press with the character 97.
  EXPECT_EQ(f.keys, "34/0;37/1;65/0;c97;");
  f.keys.clear();
  Rect in = f.pctHex.screenClientRect();
  r.display.click(in.row + 4, in.col + 48);
  r.run();
  // x is the column and y the row, counted from 0 inside the border, so 48 is the last of the 49
  // columns.
  EXPECT_EQ(f.lastX, 48.0f);
  EXPECT_EQ(f.lastY, 4.0f);
  EXPECT_EQ(f.keys, "click;");
  // A click on the label in the frame raises its click but takes no focus.
  int labelClicks = 0;
  f.lblInside.onClick = [&] { ++labelClicks; };
  Rect lbl = f.lblInside.screenRect();
  r.display.click(lbl.row + 1, lbl.col + 1);
  r.run();
  EXPECT_EQ(labelClicks, 1);
  EXPECT_EQ(f.activeControl(), &f.pctHex);
}

TEST(Label, CentredMultiLineTextInsideASingleBorder) {
  Rig r;
  struct F : Form {
    explicit F(Application& app) : Form(app, "frmL", FormKind::TopLevel, {0, 0, 12, 40}, "") {
      // Without a border on the form, the label's first row is also row 0 of the screen.
      setBorderStyle(0);
      lblDescription.setBorderStyle(1);
      lblDescription.setAlignment(Alignment::Centre);
    }
    Label lblDescription{*this, "lblDescription", "", {0, 0, 6, 20}, 0};
  } f(r.app);
  f.show();
  // "&&" shows a single '&'. The empty line between the two line breaks keeps a row of its own.
  f.lblDescription.setCaption("Edit\r\n\r\nDates && Times of Files");
  r.app.dispatch();
  EXPECT_EQ(r.display.plainRow(0).substr(0, 20), "+------------------+");
  EXPECT_EQ(r.display.plainRow(1).substr(0, 20), "|       Edit       |");
  EXPECT_EQ(r.display.plainRow(2).substr(0, 20), "|                  |");
  // 18 columns are free inside the border and the line has 22 characters, so "Files" moves to the
  // next row. When the spare blanks are odd, as with its 13, the extra one goes to the right.
  EXPECT_EQ(r.display.plainRow(3).substr(0, 20), "| Dates & Times of |") << "a long line breaks at a blank";
  EXPECT_EQ(r.display.plainRow(4).substr(0, 20), "|      Files       |");
  EXPECT_EQ(r.display.plainRow(5).substr(0, 20), "+------------------+");
}

// The file panel of a file dialog, wired as the suite's dialog wires it.
struct PanelForm : Form {
  // The handlers form a ring: a new directory sets the file list's path, whose change event sets
  // the drive and the directory again. It would never come to rest if each setter raised its event
  // even for the value already held.
  explicit PanelForm(Application& app) : Form(app, "frmCmnDlg", FormKind::TopLevel, {1, 14, 19, 52}, "Open") {
    dirOpenList.onChange = [this] {
      filOpenList.setPath(dirOpenList.path());
      // Runs after the new path is set, so the pattern replaces whatever name was in the text box.
      txtOpenFile.setText(filOpenList.pattern());
    };
    drvOpenList.onChange = [this] { dirOpenList.setPath(drvOpenList.drive()); };
    filOpenList.onPathChange = [this] {
      drvOpenList.setDrive(filOpenList.path());
      dirOpenList.setPath(filOpenList.path());
    };
    // Sets the pattern from within its own change event. This settles because capitals stay the
    // same when converted again.
    filOpenList.onPatternChange = [this] { filOpenList.setPattern(upperAscii(filOpenList.pattern())); };
    filOpenList.onClick = [this] { txtOpenFile.setText(filOpenList.fileName()); };
    // Records the chosen name in place of closing a dialog, so a test can see both that a file was
    // chosen and which one.
    filOpenList.onDblClick = [this] { accepted = filOpenList.fileName(); };
  }
  // Must be declared before the controls below, because they take it as their parent when they are
  // constructed. Their positions count from its inside.
  PictureBox pctFileOpen{*this, "pctFileOpen", {0, 0, 17, 50}, 0};
  TextBox txtOpenFile{pctFileOpen, "txtOpenFile", {1, 12, 3, 23}, 2};
  FileList filOpenList{pctFileOpen, "filOpenList", {5, 1, 11, 16}, 4};
  DriveList drvOpenList{pctFileOpen, "drvOpenList", {6, 19, 1, 16}, 5};
  DirList dirOpenList{pctFileOpen, "dirOpenList", {7, 19, 9, 16}, 6};
  std::string accepted;
};

struct PanelRig : Rig {
  PanelRig() {
    // B is added before A, so a sorted list cannot come from the order of adding.
    fs.addFile("C:\\WORK\\B.TXT");
    fs.addFile("C:\\WORK\\A.TXT");
    fs.addFile("C:\\WORK\\C.BIN");
    fs.addFile("C:\\WORK\\SUB\\D.TXT");
    fs.addDirectory("C:\\WORK\\OTHER");
    fs.addFile("C:\\ROOT.TXT");
    fs.addDirectory("A:\\");
  }
};

TEST(FileList, ListsMatchingFilesSortedAndAppliesTypedNames) {
  PanelRig r;
  PanelForm f(r.app);
  f.show();
  EXPECT_EQ(f.filOpenList.path(), "C:\\WORK");
  ASSERT_EQ(f.filOpenList.listCount(), 3);
  EXPECT_EQ(f.filOpenList.list(0), "A.TXT");
  // A text with a wildcard becomes the new pattern, and A.TXT and B.TXT are left in the list.
  f.filOpenList.applyFileName("*.txt");
  EXPECT_EQ(f.filOpenList.pattern(), "*.TXT") << "the pattern-change handler stores it in capitals";
  EXPECT_EQ(f.filOpenList.listCount(), 2);
  // The name matches without regard to case. The click event puts the listed spelling in the text
  // box, then the double-click event accepts it.
  f.filOpenList.applyFileName("b.txt");
  EXPECT_EQ(f.txtOpenFile.text(), "B.TXT");
  EXPECT_EQ(f.accepted, "B.TXT") << "a listed name is selected and chosen";
  f.accepted.clear();
  // The directory part is applied first and moves all the lists. The rest is then looked up in the
  // new directory, where D.TXT still passes the pattern "*.TXT".
  f.filOpenList.applyFileName("SUB\\D.TXT");
  EXPECT_EQ(f.filOpenList.path(), "C:\\WORK\\SUB");
  EXPECT_EQ(f.dirOpenList.path(), "C:\\WORK\\SUB") << "path change moved the directory list";
  EXPECT_EQ(f.accepted, "D.TXT");
  f.accepted.clear();
  f.filOpenList.applyFileName("NOSUCH.TXT");
  EXPECT_EQ(f.accepted, "");
  EXPECT_THROW(f.filOpenList.applyFileName("C:\\MISSING\\X.TXT"), platform::RunError);
  EXPECT_EQ(f.filOpenList.path(), "C:\\WORK\\SUB") << "a missing directory keeps the old path";
  // Two steps up from C:\WORK\SUB reach the root. With no name after the last backslash, just the
  // path changes.
  f.filOpenList.applyFileName("..\\..\\");
  EXPECT_EQ(f.filOpenList.path(), "C:\\");
  EXPECT_EQ(f.filOpenList.list(0), "ROOT.TXT");
}

TEST(FileList, ANameWiderThanTheListShowsItsEndAfterTheMarkOfACut) {
  PanelRig r;
  r.fs.addFile("C:\\WORK\\CHANGELOG.DEBIAN.GZ");
  r.fs.addFile("C:\\WORK\\CHANGELOG.DEBIAN");
  r.fs.addFile("C:\\WORK\\FOURTEEN_CH.AR");
  PanelForm f(r.app);
  f.show();
  r.app.dispatch();
  // The list (dialog at row 1, column 14, panel inside its border) shows 14 columns a line.
  std::vector<std::string> shown;
  for (int row = 0; row < 5; ++row) shown.push_back(r.display.plainRow(9 + row).substr(18, 14));
  EXPECT_EQ(shown, (std::vector<std::string>{"A.TXT         ", "B.TXT         ", "C.BIN         ", "...ELOG.DEBIAN",
                                             "...G.DEBIAN.GZ"}));
  EXPECT_EQ(f.filOpenList.list(4), "CHANGELOG.DEBIAN.GZ") << "the name itself is whole";
  EXPECT_NE(r.display.find("FOURTEEN_CH.AR").first, -1) << "a name that fits is shown as it is";
}

TEST(DirList, ArrowsHighlightWithoutEnteringAndTheHighlightedEntryCanBeEntered) {
  PanelRig r;
  PanelForm f(r.app);
  f.show();
  // C:\, WORK (current), then its subdirectories OTHER and SUB.
  ASSERT_EQ(f.dirOpenList.listCount(), 4);
  // The highlight starts on the current directory, so two steps down go past OTHER to SUB.
  EXPECT_EQ(f.dirOpenList.listIndex(), 1);
  f.dirOpenList.setFocus();
  r.press(key::Down);
  r.press(key::Down);
  EXPECT_EQ(f.dirOpenList.path(), "C:\\WORK") << "moving the highlight changes no path";
  EXPECT_EQ(f.dirOpenList.highlightedPath(), "C:\\WORK\\SUB");
  // A marker text: it has to be gone after the move, which proves that the change handler ran.
  f.txtOpenFile.setText("typed");
  f.dirOpenList.setPath(f.dirOpenList.highlightedPath());
  EXPECT_EQ(f.filOpenList.path(), "C:\\WORK\\SUB");
  EXPECT_EQ(f.txtOpenFile.text(), "*.*") << "the change handler reset the text box";
  EXPECT_THROW(f.dirOpenList.setPath("C:\\NOWHERE"), platform::RunError);
  EXPECT_EQ(f.dirOpenList.path(), "C:\\WORK\\SUB");
  r.app.dispatch();
  Rect in = f.dirOpenList.screenClientRect();
  EXPECT_EQ(r.display.row(in.row).substr(static_cast<std::size_t>(in.col), 4), "-C:\\");
  // The indent grows with the depth: the root has no blank before its dash, and SUB, two levels
  // below it, has two.
  EXPECT_EQ(r.display.row(in.row + 2).substr(static_cast<std::size_t>(in.col), 6), "  -SUB");
}

TEST(DriveList, DropsDownAndChoosingADriveRaisesChange) {
  PanelRig r;
  PanelForm f(r.app);
  f.show();
  EXPECT_EQ(f.drvOpenList.drive(), "C:");
  f.drvOpenList.setFocus();
  // On a closed list Down opens it and does not yet change the drive.
  r.press(key::Down);
  ASSERT_TRUE(f.drvOpenList.droppedDown());
  auto [row, col] = r.display.find("A:");
  EXPECT_GT(row, f.drvOpenList.screenRect().row) << "the list opens below";
  // Up moves from C: to A:, and Enter both chooses it and closes the list. The change event then
  // takes the directory list to A:\.
  r.press(key::Up);
  r.press(key::Enter, 0, 13);
  EXPECT_FALSE(f.drvOpenList.droppedDown());
  EXPECT_EQ(f.drvOpenList.drive(), "A:");
  EXPECT_EQ(f.dirOpenList.path(), "A:\\");
  EXPECT_THROW(f.drvOpenList.setDrive("Q"), platform::RunError);
  // By mouse: a click opens, a click on a drive chooses it.
  Rect box = f.drvOpenList.screenRect();
  r.display.click(box.row, box.col + 2);
  r.run();
  ASSERT_TRUE(f.drvOpenList.droppedDown());
  // The box and the directory list both show A: by now, so "C:" is found in the opened list.
  auto [crow, ccol] = r.display.find("C:");
  r.display.click(crow, ccol);
  r.run();
  EXPECT_EQ(f.drvOpenList.drive(), "C:");
  (void)col;
}

// Started in a directory that has been deleted since: the lists know no path, yet a path from
// the root (or a drive) takes them somewhere, and the wiring keeps them in step from there.
TEST(FileLists, ACurrentDirectoryThatCannotBeReadLeavesThemMovable) {
  PanelRig r;
  // Must be set before the form is built, so that the lists find no readable directory when they
  // start.
  r.fs.currentDeleted = true;
  PanelForm f(r.app);
  f.show();
  r.app.dispatch();  // drawing lists without a path must not fail
  EXPECT_FALSE(f.filOpenList.hasPath());
  EXPECT_FALSE(f.dirOpenList.hasPath());
  EXPECT_EQ(f.filOpenList.listCount(), 0);
  EXPECT_THROW((void)f.dirOpenList.path(), platform::RunError);
  EXPECT_EQ(f.drvOpenList.drive(), "C:") << "the drive falls back to C";

  // Relative paths need the current directory and fail as it does, changing nothing.
  for (const char* relative : {"SUB", "..", "C:SUB"}) {
    SCOPED_TRACE(relative);
    try {
      f.dirOpenList.setPath(relative);
      ADD_FAILURE() << "resolved without a base";
    } catch (const platform::RunError& e) {
      // The number is checked too, so an error of another kind does not pass for the expected one.
      EXPECT_EQ(e.number(), platform::kPathNotFound);
    }
    EXPECT_FALSE(f.dirOpenList.hasPath());
  }
  EXPECT_THROW(f.filOpenList.applyFileName("D.TXT"), platform::RunError) << "a plain name looks for a subdirectory";

  // From the root: the change handlers fill both lists.
  f.txtOpenFile.setText("typed");
  // A path from the root needs no current directory. The missing drive letter is filled in with C,
  // which gives C:\WORK.
  f.dirOpenList.setPath("\\WORK");
  EXPECT_EQ(f.dirOpenList.path(), "C:\\WORK");
  EXPECT_EQ(f.filOpenList.path(), "C:\\WORK");
  EXPECT_EQ(f.filOpenList.listCount(), 3);
  EXPECT_EQ(f.txtOpenFile.text(), "*.*") << "the change event was raised";

  // The same through the file list's typed name, from a fresh pair of lists.
  PanelForm g(r.app);
  g.show();
  EXPECT_EQ(g.filOpenList.applyFileName("C:\\"), FileList::Applied::Path);
  EXPECT_EQ(g.filOpenList.path(), "C:\\");
  EXPECT_EQ(g.dirOpenList.path(), "C:\\") << "the path change moved the directory list";
  EXPECT_EQ(g.filOpenList.list(0), "ROOT.TXT");
}

// A typed name is a file of the list, a subdirectory, a pattern or nothing known.
TEST(FileList, TypedNamesOfSubdirectoriesEnterThem) {
  struct Case {
    const char* typed;
    // Tells what the typed text turned out to be. The path beside it shows that just the Path
    // result moves the lists.
    FileList::Applied applied;
    const char* path;
  };
  const Case cases[] = {
      {"sub", FileList::Applied::Path, "C:\\WORK\\SUB"},
      {"C:\\WORK\\OTHER", FileList::Applied::Path, "C:\\WORK\\OTHER"},
      {"..", FileList::Applied::Path, "C:\\"},
      {"a.txt", FileList::Applied::Chosen, "C:\\WORK"},
      {"*.BIN", FileList::Applied::Pattern, "C:\\WORK"},
      {"NOSUCH", FileList::Applied::NotFound, "C:\\WORK"},
      {"", FileList::Applied::NotFound, "C:\\WORK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case gets a new tree and form, because a case that enters a directory would change the
    // start of the next.
    PanelRig r;
    PanelForm f(r.app);
    f.show();
    EXPECT_EQ(f.filOpenList.applyFileName(c.typed), c.applied);
    EXPECT_EQ(f.filOpenList.path(), c.path);
    // Holds for every case: the two lists agree whether or not the path moved.
    EXPECT_EQ(f.dirOpenList.path(), c.path);
  }
}

TEST(FailurePolicies, SkipReportAndFatal) {
  Rig r;
  int after = 0;
  // False means that the action failed with a run-time error and was skipped; true means that it
  // ran to its end.
  EXPECT_FALSE(skipOnError([] { throw platform::RunError(platform::kDiskFull); }));
  EXPECT_TRUE(skipOnError([&] { ++after; }));
  EXPECT_EQ(after, 1);
  EXPECT_THROW(skipOnError([] { throw std::logic_error("a fault"); }), std::logic_error)
      << "only run-time errors are skipped";
  std::string seen;
  // reportOnError waits in its message box, so the box is read from the idle handler, whose Enter
  // then closes it.
  r.display.onIdle = [&] {
    auto [row, col] = r.display.find("Error #");
    if (row >= 0) seen = r.display.row(row).substr(static_cast<std::size_t>(col), 40);
    auto [trow, tcol] = r.display.find("Hexcraft v1.20 Error!");
    // Replaces the text already read, so a missing title fails the comparison below with a message
    // that tells why.
    if (trow < 0) seen = "no title";
    r.display.key(key::Enter, 0, 13);
    r.display.onIdle = nullptr;
  };
  EXPECT_FALSE(
      reportOnError(r.app, "Hexcraft v1.20 Error!", [] { throw platform::RunError(platform::kFileNotFound); }));
  // "Error #53, " has 11 characters, and the first 14 of the error's text make up the 25 compared.
  EXPECT_EQ(seen.substr(0, 25), "Error #53, " + platform::errorText(53).substr(0, 14));
  try {
    // Running out of memory leaves failFatal as a RunError with its own number, so a caller can
    // treat it like other run-time errors.
    failFatal([] { throw std::bad_alloc(); });
    // Reached when nothing was thrown at all. An exception of another type would pass the catch
    // below and fail the test too.
    FAIL();
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.number(), platform::kOutOfMemory);
  }
}

// The error comes back to the handler, a memory shortage as error 7, faults of the program pass;
// a step skipped unless it ran out of memory.
TEST(FailurePolicies, CaughtHereAndSkipUnlessOutOfMemory) {
  EXPECT_FALSE(caughtHere([] {}));
  EXPECT_EQ(caughtHere([] { throw platform::RunError(platform::kDiskFull); })->number(), platform::kDiskFull);
  EXPECT_EQ(caughtHere([] { throw std::bad_alloc(); })->number(), platform::kOutOfMemory);
  EXPECT_THROW(caughtHere([] { throw std::logic_error("a fault"); }), std::logic_error);
  EXPECT_NO_THROW(skipUnlessOutOfMemory([] { throw platform::RunError(platform::kDiskFull); }));
  for (const auto& shortage : std::initializer_list<std::function<void()>>{
           [] { throw std::bad_alloc(); }, [] { throw platform::RunError(platform::kOutOfMemory); }}) {
    try {
      skipUnlessOutOfMemory(shortage);
      ADD_FAILURE() << "a memory shortage was skipped";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kOutOfMemory);
    }
  }
}

}  // namespace
}  // namespace forms
