// FileOpen and frmCmnDlg on the headless display over a directory tree in memory.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "dialog_rig.h"
#include "fake_file_system.h"
#include "file_open.h"
#include "frm_cmn_dlg.h"
#include "run_error.h"

namespace hexcraft {
namespace {

using forms::testing::FakeFileSystem;
using testing::BoxSeen;
using testing::Rig;

// C:\WORK (current): A.TXT B.TXT C.BIN, OTHER\, SUB\D.TXT; C:\ROOT.TXT; drive B: is never ready.
class Tree final : public forms::FileSystem {
 public:
  Tree() {
    fake.addFile("C:\\WORK\\B.TXT");
    fake.addFile("C:\\WORK\\A.TXT");
    fake.addFile("C:\\WORK\\C.BIN");
    fake.addFile("C:\\WORK\\SUB\\D.TXT");
    fake.addDirectory("C:\\WORK\\OTHER");
    // LOCKED appears in the listing of C:\WORK, but check() refuses to read its contents, so an
    // attempt to enter it fails.
    fake.addDirectory("C:\\WORK\\LOCKED");
    fake.addFile("C:\\ROOT.TXT");
    // B is offered like the other drives, which lets a test select it and meet the error that
    // check() raises.
    fake.driveLetters = {'A', 'B', 'C'};
  }
  FakeFileSystem fake;
  // Set before the dialog opens, it makes files() throw bad_alloc. Directory listings still work,
  // so the shortage strikes while the file list is being filled.
  bool outOfMemory = false;

  std::vector<char> drives() const override { return fake.drives(); }
  std::string currentDirectory(char drive) const override { return fake.currentDirectory(drive); }
  std::vector<std::string> directories(const std::string& path) const override {
    check(path);
    return fake.directories(path);
  }
  std::vector<std::string> files(const std::string& path, const std::string& pattern) const override {
    check(path);
    if (outOfMemory) throw std::bad_alloc();
    return fake.files(path, pattern);
  }

 private:
  // The drive test is a prefix match and covers every path on B:. The LOCKED test is an exact
  // match in capitals, so it relies on the lists passing the path in that form.
  static void check(const std::string& path) {
    if (path.rfind("B:", 0) == 0) throw platform::RunError(platform::kDiskNotReady);
    if (path == "C:\\WORK\\LOCKED") throw platform::RunError(platform::kPermissionDenied);
  }
};

struct Result {
  bool cancelled = false;
  std::string name, dir;
};

// What the dialog showed when the input ran out (before Esc closed it).
struct Seen {
  std::string path, pattern, text, label, caption;
  int files = 0;
  bool textFocused = false;
};

// Runs one dialog from queued input. A test queues its keys before open(), the dialog consumes
// them, and when they run out whenIdle records the state and presses Esc. Message boxes never
// reach whenIdle, because Rig::idle() answers them first.
struct DialogRig : Rig {
  Tree tree;
  DialogRig() : Rig(&tree) {
    whenIdle = [this](forms::Form& f) {
      // The first idle moment is the one kept; a later one must not overwrite the state the
      // assertions are about.
      if (auto* dlg = dynamic_cast<FrmCmnDlg*>(&f); dlg && !seenOnce) {
        const FilePanel& p = dlg->panel;
        seen = {p.filOpenList.path(), p.filOpenList.pattern(),   p.txtOpenFile.text(),    p.lblOpenPath.caption(),
                dlg->caption(),       p.filOpenList.listCount(), p.txtOpenFile.hasFocus()};
        seenOnce = true;
      }
      display.key(forms::key::Escape, 0, 27);
    };
  }
  Result open(std::string name = {}, std::string dir = {}, std::string title = "Open File",
              std::string pattern = "*.*") {
    // cancelled starts as false, so a test that expects true sees a value FileOpen wrote itself.
    Result r{false, std::move(name), std::move(dir)};
    FileOpen(app, r.name, r.dir, pattern, title, 0, 7, r.cancelled);
    return r;
  }
  // The name box has the focus with its proposal selected, so the typed text replaces it, and
  // Enter then presses OK as the default button.
  void typeAndEnter(const std::string& text) {
    display.type(text);
    display.key(forms::key::Enter, 0, 13);
  }
  Seen seen;
  bool seenOnce = false;
};

// One row of the typing table. An accepted row fills name and dir; a row that leaves the dialog
// open fills path, pattern and text instead, and the unused group stays empty.
struct OkCase {
  std::vector<std::string> typed;  // each typed into the name box and confirmed with Enter
  bool cancelled;
  std::string name, dir;            // what FileOpen hands back when accepted
  std::string path, pattern, text;  // what the dialog shows when it is left open
  std::vector<std::string> boxes;   // message texts, each titled with the caption
};

TEST(FileOpen, TypedTextsAndOk) {
  // Rows with two texts depend on the state the first one leaves. After "*.txt" the list holds
  // A.TXT and B.TXT, so "c.bin" is not found although the file exists; pressOK() then restores the
  // pattern it had saved, "*.TXT", and leaves the typed text in place.
  const std::vector<OkCase> cases = {
      {{"b.txt"}, false, "B.TXT", "C:\\WORK", {}, {}, {}, {}},
      {{"  A.TXT  "}, false, "A.TXT", "C:\\WORK", {}, {}, {}, {}},
      {{"sub\\d.txt"}, false, "D.TXT", "C:\\WORK\\SUB", {}, {}, {}, {}},
      {{"C:\\ROOT.TXT"}, false, "ROOT.TXT", "C:\\", {}, {}, {}, {}},
      {{"..\\", "root.txt"}, false, "ROOT.TXT", "C:\\", {}, {}, {}, {}},
      {{"*.txt"}, true, {}, {}, "C:\\WORK", "*.TXT", "*.TXT", {}},
      {{"?.b*"}, true, {}, {}, "C:\\WORK", "?.B*", "?.B*", {}},
      {{"SUB\\"}, true, {}, {}, "C:\\WORK\\SUB", "*.*", "*.*", {}},
      {{"sub"}, true, {}, {}, "C:\\WORK\\SUB", "*.*", "*.*", {}},
      {{"C:\\WORK\\OTHER"}, true, {}, {}, "C:\\WORK\\OTHER", "*.*", "*.*", {}},
      {{"..\\"}, true, {}, {}, "C:\\", "*.*", "*.*", {}},
      {{"NOSUCH.TXT"}, true, {}, {}, "C:\\WORK", "*.*", "NOSUCH.TXT", {"File not found"}},
      {{"*.txt", "c.bin"}, true, {}, {}, "C:\\WORK", "*.TXT", "c.bin", {"File not found"}},
      {{"C:\\MISSING\\X.TXT"}, true, {}, {}, "C:\\WORK", "*.*", "C:\\MISSING\\X.TXT", {"Path not found"}},
  };
  for (const OkCase& c : cases) {
    SCOPED_TRACE(c.typed.front() + (c.typed.size() > 1 ? " then " + c.typed.back() : ""));
    DialogRig r;
    for (const std::string& t : c.typed) r.typeAndEnter(t);
    const Result got = r.open("", "");
    EXPECT_EQ(got.cancelled, c.cancelled);
    std::vector<std::string> texts;
    for (const BoxSeen& b : r.boxes) {
      texts.push_back(b.text);
      EXPECT_EQ(b.title, "Open File");
    }
    EXPECT_EQ(texts, c.boxes);
    // An accepted row closes the dialog with its own keys, so there is no open state to compare
    // with and the checks on `seen` are skipped.
    if (!c.cancelled) {
      EXPECT_EQ(got.name, c.name);
      EXPECT_EQ(got.dir, c.dir);
      continue;
    }
    EXPECT_EQ(got.name, "") << "a cancelled dialog leaves the name as it came";
    EXPECT_EQ(r.seen.path, c.path);
    // Label and file list are held against the same expected path, which shows that
    // directoryChanged() moved them together.
    EXPECT_EQ(r.seen.label, c.path);
    EXPECT_EQ(r.seen.pattern, c.pattern);
    EXPECT_EQ(r.seen.text, c.text);
    EXPECT_TRUE(r.seen.textFocused);
  }
}

// Passes an empty name, directory, pattern and title so that the defaults apply. The checks sit in
// the idle callback because the dialog exists only until FileOpen returns.
TEST(FileOpen, PrepareCaptionPatternPlacementAndColours) {
  DialogRig r;
  // Proves afterwards that the callback ran. The form is unloaded by then, so the pointer may be
  // compared with null but not followed.
  forms::Form* shown = nullptr;
  r.whenIdle = [&](forms::Form& f) {
    shown = &f;
    auto& dlg = dynamic_cast<FrmCmnDlg&>(f);
    EXPECT_EQ(dlg.caption(), "Open");
    EXPECT_EQ(dlg.rect(), (forms::Rect{1, 14, 19, 52}));
    EXPECT_EQ(dlg.panel.filOpenList.pattern(), "*.*");
    EXPECT_EQ(dlg.panel.txtOpenFile.text(), "*.*") << "an empty name proposes the pattern";
    EXPECT_EQ(dlg.panel.txtOpenFile.selLength(), 3) << "the proposal is selected, so typing replaces it";
    EXPECT_EQ(dlg.panel.pctFileOpen.borderStyle(), 0);
    EXPECT_EQ(dlg.panel.txtOpenFile.foreColor(), 4);
    EXPECT_EQ(dlg.panel.dirOpenList.backColor(), 1);
    // applyColours() gives the buttons the background alone, so no foreground is checked here.
    EXPECT_EQ(dlg.panel.cmdOpenOK.backColor(), 1);
    EXPECT_TRUE(dlg.panel.cmdOpenOK.isDefault());
    EXPECT_TRUE(dlg.panel.cmdOpenCancel.isCancel());
    EXPECT_EQ(r.app.formCount(), 1);
    r.app.refresh();
    EXPECT_EQ(r.display.find("Open").first, 1) << "the title bar is row 1";
    EXPECT_EQ(r.display.plainRow(2).substr(13, 3), " | ") << "the left border is column 14";
    // Each slice starts one column before the border, which makes the border its middle character.
    // The right one follows from the rectangle: 14 + 52 - 1 = 65.
    EXPECT_EQ(r.display.plainRow(2).substr(64, 3), " | ") << "and the right one column 65";
    // Esc ends the modal wait; without it FileOpen would not return to the test.
    r.display.key(forms::key::Escape, 0, 27);
  };
  std::string name, dir;
  bool cancelled = false;
  // Called directly because open() always passes colours 0 and 7, while this test needs 4 and 1.
  FileOpen(r.app, name, dir, "", "", 4, 1, cancelled);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(r.app.formCount(), 0) << "the dialog is unloaded before FileOpen returns";
  EXPECT_EQ(r.app.findForm("frmCmnDlg"), nullptr);
}

TEST(FileOpen, CancelLeavesNameAndDirectoryAsTheyCame) {
  DialogRig r;
  r.typeAndEnter("*.bin");  // changes the list, then Esc
  // By the time Esc arrives the pattern has changed to *.BIN, yet the caller's strings must come
  // back untouched, small letters included.
  Result got = r.open("keep.me", "C:\\WORK\\SUB");
  EXPECT_TRUE(got.cancelled);
  EXPECT_EQ(got.name, "keep.me");
  EXPECT_EQ(got.dir, "C:\\WORK\\SUB");
  EXPECT_EQ(r.seen.path, "C:\\WORK\\SUB") << "the dialog started in the given directory";

  // A new rig is needed for the second run, since the first has already used up its snapshot.
  DialogRig fresh;
  fresh.whenIdle = [&](forms::Form& f) {
    EXPECT_EQ(dynamic_cast<FrmCmnDlg&>(f).panel.txtOpenFile.text(), "KEEP.ME") << "a proposed name in capitals";
    fresh.display.key(forms::key::Escape, 0, 27);
  };
  got = fresh.open("keep.me", "C:\\NOWHERE");
  EXPECT_TRUE(got.cancelled);
  EXPECT_EQ(got.dir, "C:\\NOWHERE");
  EXPECT_TRUE(fresh.boxes.empty()) << "a starting directory that is missing is passed over quietly";
}

TEST(FileOpen, MouseClickDoubleClickAndCancelButton) {
  DialogRig r;
  int turn = 0;
  r.whenIdle = [&](forms::Form& f) {
    auto& dlg = dynamic_cast<FrmCmnDlg&>(f);
    const forms::Rect in = dlg.panel.filOpenList.screenClientRect();
    // Two idle turns separate the presses, so the effect of the single click can be checked before
    // the second press completes the double-click.
    if (turn++ == 0) {
      // The list is sorted although the tree adds B.TXT first: the top row is A.TXT and the next
      // one B.TXT.
      r.display.click(in.row + 1, in.col + 1);  // B.TXT
      return;
    }
    EXPECT_EQ(dlg.panel.txtOpenFile.text(), "B.TXT") << "a click puts the name in the text box";
    r.display.click(in.row + 1, in.col + 1);  // the second press makes a double-click
  };
  Result got = r.open();
  EXPECT_FALSE(got.cancelled);
  EXPECT_EQ(got.name, "B.TXT");
  EXPECT_EQ(got.dir, "C:\\WORK");

  DialogRig c;
  c.whenIdle = [&](forms::Form& f) {
    const forms::Rect b = dynamic_cast<FrmCmnDlg&>(f).panel.cmdOpenCancel.screenRect();
    // The button is 3 rows by 12 columns, so one row down and four columns in lands inside it on
    // the middle row.
    c.display.click(b.row + 1, b.col + 4);
  };
  got = c.open("x", "y");
  EXPECT_TRUE(got.cancelled);
  EXPECT_EQ(got.name, "x");
  EXPECT_EQ(got.dir, "y");
}

// With SUB highlighted, pressOK() finds that the highlight differs from the current path and
// enters it. That resets the name box to "*.*", which is then applied as a pattern, so no file is
// chosen and the dialog stays open.
TEST(FileOpen, OkEntersTheHighlightedDirectoryAndAcceptsNothing) {
  DialogRig r;
  int turn = 0;
  r.whenIdle = [&](forms::Form& f) {
    auto& dlg = dynamic_cast<FrmCmnDlg&>(f);
    FilePanel& p = dlg.panel;
    switch (turn++) {
      case 0:
        p.dirOpenList.setFocus();
        // C:\, WORK (current), then LOCKED, OTHER, SUB.
        for (int i = 0; i < 4; ++i) r.display.key(forms::key::Down);
        return;
      case 1: {
        EXPECT_EQ(p.dirOpenList.path(), "C:\\WORK") << "the arrows only move the highlight";
        const forms::Rect ok = p.cmdOpenOK.screenRect();
        r.display.click(ok.row + 1, ok.col + 4);
        return;
      }
      default: break;
    }
    EXPECT_EQ(p.dirOpenList.path(), "C:\\WORK\\SUB");
    EXPECT_EQ(p.filOpenList.path(), "C:\\WORK\\SUB");
    EXPECT_EQ(p.lblOpenPath.caption(), "C:\\WORK\\SUB");
    EXPECT_EQ(p.txtOpenFile.text(), "*.*");
    r.display.key(forms::key::Escape, 0, 27);
  };
  EXPECT_TRUE(r.open().cancelled);
  // Three turns: arrows, click, final checks. Had OK accepted something, the dialog would have
  // closed before the third.
  EXPECT_EQ(turn, 3);
  EXPECT_TRUE(r.boxes.empty());
}

// Changes the lists directly from the idle callback. Their change handlers run inside each call,
// so the results can be checked on the next line.
TEST(FileOpen, ListChangesKeepTheListsInStepAndRecoverFromErrors) {
  DialogRig r;
  int turn = 0;
  r.whenIdle = [&](forms::Form& f) {
    FilePanel& p = dynamic_cast<FrmCmnDlg&>(f).panel;
    switch (turn++) {
      case 0:
        // A marker text: its replacement by "*.*" below shows that the drive change went through
        // directoryChanged().
        p.txtOpenFile.setText("typed");
        p.drvOpenList.setDrive("A");
        EXPECT_EQ(p.dirOpenList.path(), "A:\\");
        EXPECT_EQ(p.filOpenList.path(), "A:\\");
        EXPECT_EQ(p.lblOpenPath.caption(), "A:\\");
        EXPECT_EQ(p.txtOpenFile.text(), "*.*");
        // The opposite direction. filePathChanged() saves the target first, because setting the
        // drive sends the lists to that drive's current directory; the directory list is then sent
        // on to SUB.
        p.filOpenList.setPath("C:\\WORK\\SUB");
        EXPECT_EQ(p.drvOpenList.drive(), "C:") << "a file list path change moves the drive list";
        EXPECT_EQ(p.dirOpenList.path(), "C:\\WORK\\SUB");
        // A drive that is not ready: the message, and the drive list back on the last good drive.
        p.drvOpenList.setDrive("B");
        // Reading B: failed, so driveChanged() reported it and took the drive from the directory
        // list, which had not moved. The message box was answered within the setDrive call and did
        // not advance `turn`.
        EXPECT_EQ(p.drvOpenList.drive(), "C:");
        EXPECT_EQ(p.dirOpenList.path(), "C:\\WORK\\SUB");
        // A directory that may not be read, entered by Enter (as by a double-click) in the list.
        p.dirOpenList.setPath("C:\\WORK");
        p.dirOpenList.setFocus();
        // The highlight stands on WORK, so one Down reaches LOCKED, the first folder beneath it.
        r.display.key(forms::key::Down);
        r.display.key(forms::key::Enter, 0, 13);
        break;
      // The queued keys are handled after the callback returns, so their outcome is checked one
      // turn later. The failed entry leaves the path alone and sends the focus to the name box.
      case 1:
        EXPECT_EQ(p.dirOpenList.path(), "C:\\WORK");
        EXPECT_TRUE(p.txtOpenFile.hasFocus());
        r.display.key(forms::key::Escape, 0, 27);
        break;
      default: r.display.key(forms::key::Escape, 0, 27);
    }
  };
  EXPECT_TRUE(r.open().cancelled);
  ASSERT_EQ(r.boxes.size(), 2u);
  EXPECT_EQ(r.boxes[0].text, "Disk not ready");
  EXPECT_EQ(r.boxes[1].text, "Permission denied");
  EXPECT_EQ(r.boxes[1].title, "Open File");
}

// Started in a directory that has been deleted since: the dialog says so over itself, titled
// with its caption, and a path from the root or the drive still leads on.
TEST(FileOpen, ACurrentDirectoryThatCannotBeReadIsReportedAndTypedPathsLeadOut) {
  struct Case {
    std::string typed;
    bool cancelled;
    std::string name, dir;  // handed back when accepted
    std::string path;       // the lists' path afterwards, "" when still unknown
    std::vector<std::string> boxes;
  };
  // Paths from the root or a drive need no current directory. "SUB" is relative and fails with a
  // second message; "*.TXT" changes just the pattern, so it adds no message but leaves the
  // directory unknown.
  const std::vector<Case> cases = {
      {"C:\\WORK", true, {}, {}, "C:\\WORK", {"Path not found"}},
      {"\\", true, {}, {}, "C:\\", {"Path not found"}},
      {"\\work\\sub\\d.txt", false, "D.TXT", "C:\\WORK\\SUB", {}, {"Path not found"}},
      {"C:\\ROOT.TXT", false, "ROOT.TXT", "C:\\", {}, {"Path not found"}},
      {"SUB", true, {}, {}, "", {"Path not found", "Path not found"}},
      {"*.TXT", true, {}, {}, "", {"Path not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    DialogRig r;
    r.tree.fake.currentDeleted = true;
    struct Shown {
      std::string label, text, drive, path;
      bool textFocused = false;
    } first, after;
    int turn = 0;
    r.whenIdle = [&](forms::Form& f) {
      FilePanel& p = dynamic_cast<FrmCmnDlg&>(f).panel;
      Shown& now = turn == 0 ? first : after;
      // hasPath() is asked first because path() raises an error while the list knows no directory.
      now = {p.lblOpenPath.caption(), p.txtOpenFile.text(), p.drvOpenList.drive(),
             p.filOpenList.hasPath() ? p.filOpenList.path() : "", p.txtOpenFile.hasFocus()};
      // The text is typed here and not before open(): keys queued earlier would meet the message
      // box that appears during loading, and the state before typing could not be recorded.
      if (turn++ == 0) r.typeAndEnter(c.typed);
      else r.display.key(forms::key::Escape, 0, 27);
    };
    const Result got = r.open();
    std::vector<std::string> texts;
    for (const BoxSeen& b : r.boxes) {
      texts.push_back(b.text);
      EXPECT_EQ(b.title, "Open File");
    }
    EXPECT_EQ(texts, c.boxes);
    // reportUnknownDirectory() clears the label, which would otherwise still show its initial
    // "C:\".
    EXPECT_EQ(first.label, "") << "no directory is shown that the lists do not hold";
    EXPECT_EQ(first.text, "*.*");
    EXPECT_EQ(first.drive, "C:");
    EXPECT_TRUE(first.textFocused);
    EXPECT_EQ(got.cancelled, c.cancelled);
    if (!c.cancelled) {
      EXPECT_EQ(got.name, c.name);
      EXPECT_EQ(got.dir, c.dir);
      continue;
    }
    EXPECT_EQ(after.path, c.path);
    if (!c.path.empty()) {
      EXPECT_EQ(after.label, c.path);
    }
    EXPECT_TRUE(after.textFocused);
  }
}

// A starting directory of the caller's takes the lists there without a word.
TEST(FileOpen, AStartingDirectoryNeedsNoCurrentOne) {
  DialogRig r;
  r.tree.fake.currentDeleted = true;
  // No message box comes up in this case, so the keys can be queued ahead and go straight to the
  // name box.
  r.typeAndEnter("a.txt");
  const Result got = r.open("", "C:\\WORK");
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_FALSE(got.cancelled);
  EXPECT_EQ(got.name, "A.TXT");
  EXPECT_EQ(got.dir, "C:\\WORK");
}

// The shortage stops the dialog from loading. FileOpen reports it under its own name instead of
// the caption "Open File", counts the call as cancelled, leaves name and directory alone and keeps
// no half-loaded form behind.
TEST(FileOpen, OutOfMemoryWhileLoading) {
  DialogRig r;
  r.tree.outOfMemory = true;
  Result got = r.open("a", "b");
  EXPECT_TRUE(got.cancelled);
  EXPECT_EQ(got.name, "a");
  EXPECT_EQ(got.dir, "b");
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].text, "Out of memory.  Can't load dialog.");
  EXPECT_EQ(r.boxes[0].title, "FileOpen");
  EXPECT_EQ(r.app.findForm("frmCmnDlg"), nullptr);
}

}  // namespace
}  // namespace hexcraft
