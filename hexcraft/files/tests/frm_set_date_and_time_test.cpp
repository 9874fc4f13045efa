// The date and time editor on the headless display, over real files in a temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_rig.h"
#include "dos_path.h"
#include "exfat_mount.h"
#include "frm_set_date_and_time.h"
#include "host_file_system.h"
#include "temp_dir.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using testing::BoxSeen;

struct LocalTime {
  int year, month, day, hour, minute, second;
  long nsec = 0;
  bool operator==(const LocalTime&) const = default;
};

void setStamp(const fs::path& p, const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  timespec times[2] = {{std::mktime(&tm), t.nsec}, {std::mktime(&tm), t.nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

LocalTime stampOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  std::tm tm{};
  ::localtime_r(&st.st_mtim.tv_sec, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, st.st_mtim.tv_nsec};
}

// A frame and a main menu around the editor, in a temporary folder that is the current one.
class DateEditor : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* name : {"a.txt", "b.txt", "c.bin"}) std::ofstream(dir_ / name) << name;
    fs::create_directory(dir_ / "sub");
    setStamp(dir_ / "a.txt", {1994, 11, 1, 9, 30, 15, 500000000});
    setStamp(dir_ / "b.txt", {2001, 2, 3, 4, 5, 6});
    frame.load();
    frame.show();
    menu.load();
    menu.show();
    rig.whenIdle = [](forms::Form&) {};
  }
  void run() { rig.run(); }
  // Presses the mouse on line `index` of the file list (twice in a row makes a double-click).
  void clickFile(int index) {
    const forms::Rect in = editor.panel.filOpenList.screenClientRect();
    rig.display.click(in.row + index, in.col + 1);
    run();
  }
  void typeAndOk(const std::string& text) {
    editor.panel.txtOpenFile.setFocus();
    rig.display.type(text);
    rig.display.key(forms::key::Enter, 0, 13);
    run();
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> out;
    for (const BoxSeen& b : rig.boxes) out.push_back(b.title + ": " + b.text);
    return out;
  }

  forms::HostFileSystem files;
  testing::Rig rig{&files};
  forms::Form frame{rig.app, "frmMDI", forms::FormKind::Frame, {0, 0, 25, 80}, "Hexcraft"};
  forms::Form menu{rig.app, "frmMainMenu", forms::FormKind::Child, {4, 7, 14, 63}, "Main Menu"};
  FrmSetDateAndTime editor{rig.app, menu};
};

TEST_F(DateEditor, LoadShowsThePanelWithNoStampAndMinimisesTheMainMenu) {
  editor.load();
  run();
  EXPECT_EQ(editor.caption(), "Edit Date and Time");
  EXPECT_EQ(editor.rect(), (forms::Rect{0, 13, 22, 52}));
  EXPECT_EQ(menu.windowState(), forms::WindowState::Minimized);
  EXPECT_EQ(editor.panel.txtOpenFile.text(), "*.*");
  EXPECT_TRUE(editor.panel.txtOpenFile.hasFocus());
  EXPECT_EQ(editor.panel.lblOpenPath.caption(), editor.panel.filOpenList.path());
  EXPECT_EQ(editor.panel.filOpenList.listCount(), 3);
  EXPECT_EQ(editor.lblFileDate.caption(), "");
  // What the questions would offer before any file was selected in this run.
  EXPECT_EQ(dateText(editor.currentStamp()), "00-00-0000");
  EXPECT_EQ(timeText(editor.currentStamp()), "00:00:00");
  // Focus order: text box, OK, Cancel, drive list, file list, directory list.
  std::vector<std::string> order;
  const forms::Control* c = editor.panel.txtOpenFile.form().activeControl();
  for (int i = 0; i < 6; ++i, c = editor.nextInTabOrder(c)) order.push_back(c->name());
  EXPECT_EQ(order, (std::vector<std::string>{"txtOpenFile", "cmdOpenOK", "cmdOpenCancel", "drvOpenList", "filOpenList",
                                             "dirOpenList"}));
}

TEST_F(DateEditor, ClickShowsTheStampAndDoubleClickSetsTheTypedOne) {
  editor.load();
  clickFile(0);
  EXPECT_EQ(editor.panel.txtOpenFile.text(), "A.TXT");
  EXPECT_EQ(editor.lblFileDate.caption(), "11-01-1994");
  EXPECT_EQ(editor.lblFileTime.caption(), "09:30:15");

  bool minimisedWhileAsked = false;
  rig.answers = {"12/24/1994", "23:59"};
  rig.display.onIdle = [this, inner = rig.display.onIdle, &minimisedWhileAsked] {
    if (rig.app.activeForm() && rig.app.activeForm()->name() == "InputBox")
      minimisedWhileAsked = editor.windowState() == forms::WindowState::Minimized;
    inner();
  };
  clickFile(0);  // the second press: a double-click
  ASSERT_EQ(rig.boxes.size(), 2u);
  EXPECT_EQ(rig.boxes[0].title, "Set Date");
  EXPECT_EQ(rig.boxes[0].text, "Change Date of A.TXT to What?");
  EXPECT_EQ(rig.boxes[0].defaultText, "11-01-1994");
  EXPECT_EQ(rig.boxes[1].title, "Set Time");
  EXPECT_EQ(rig.boxes[1].text, "Change Time of A.TXT to What?");
  EXPECT_EQ(rig.boxes[1].defaultText, "09:30:15");
  EXPECT_TRUE(minimisedWhileAsked);
  EXPECT_EQ(editor.windowState(), forms::WindowState::Normal);
  EXPECT_EQ(stampOf(dir_ / "a.txt"), (LocalTime{1994, 12, 24, 23, 59, 0}));
  EXPECT_EQ(editor.lblFileDate.caption(), "12-24-1994") << "the labels show the stamp as the file holds it";
  EXPECT_EQ(editor.lblFileTime.caption(), "23:59:00");
  EXPECT_TRUE(editor.loaded()) << "the editor stays open for the next file";
  EXPECT_EQ(menu.windowState(), forms::WindowState::Minimized);
}

TEST_F(DateEditor, AnswersThatLeaveTheFileAsItWas) {
  struct Case {
    std::string date, time;
    LocalTime after;
    std::vector<std::string> boxes;  // beyond the two questions
  };
  const LocalTime before{1994, 11, 1, 9, 30, 15, 500000000};
  const LocalTime rewritten{1994, 11, 1, 9, 30, 15, 0};
  const std::vector<Case> cases = {
      // Both questions cancelled: the current stamp is written again (to the second).
      {"\x1b", "\x1b", rewritten, {}},
      {"", "", rewritten, {}},
      // Day "-1" from a one-digit month: outside the calendar, nothing is written.
      {"1-5-1994", "10:00:00", before, {}},
      {"13-01-1994", "10:00:00", before, {}},
      {"01-01-1994", "24:00:00", before, {}},
      // A year too large for 16 bits: reported, nothing written, the editor keeps running.
      {"01-01-99999", "10:00:00", before, {"Edit Date and Time: Overflow"}},
      {"01-01-1994", "10:00:" + std::string(60, '9'), before, {"Edit Date and Time: Overflow"}},
  };
  editor.load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time.substr(0, 12));
    setStamp(dir_ / "a.txt", before);
    rig.boxes.clear();
    rig.answers = {c.date, c.time};
    clickFile(0);
    clickFile(0);
    ASSERT_GE(rig.boxes.size(), 2u);
    std::vector<std::string> extra = boxTexts();
    extra.erase(extra.begin(), extra.begin() + 2);
    EXPECT_EQ(extra, c.boxes);
    EXPECT_EQ(stampOf(dir_ / "a.txt"), c.after);
    EXPECT_EQ(editor.lblFileDate.caption(), "11-01-1994");
    EXPECT_EQ(editor.lblFileTime.caption(), "09:30:15");
    EXPECT_TRUE(editor.loaded());
    rig.clock.advance(1000);  // the next case's first click is no double-click
  }
}

TEST_F(DateEditor, OkWithATypedName) {
  editor.load();
  run();
  // A listed name, typed in small letters: selected, then changed.
  rig.answers = {"02-03-2004", "05:06:07"};
  typeAndOk("b.txt");
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Set Date: Change Date of B.TXT to What?",
                                                  "Set Time: Change Time of B.TXT to What?"}));
  EXPECT_EQ(rig.boxes[0].defaultText, "02-03-2001") << "the selection ran before the question";
  EXPECT_EQ(stampOf(dir_ / "b.txt"), (LocalTime{2004, 2, 3, 5, 6, 7}));
  EXPECT_EQ(editor.panel.txtOpenFile.text(), "B.TXT");

  // A pattern narrows the list and comes back in capitals.
  rig.boxes.clear();
  typeAndOk("*.bin");
  EXPECT_EQ(editor.panel.filOpenList.listCount(), 1);
  EXPECT_EQ(editor.panel.txtOpenFile.text(), "*.BIN");
  EXPECT_TRUE(rig.boxes.empty());

  // A name that is not listed: "File not found", no question, the pattern back.
  typeAndOk("a.txt");
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Edit Date and Time: File not found"}));
  EXPECT_EQ(editor.panel.filOpenList.pattern(), "*.BIN");
  EXPECT_EQ(stampOf(dir_ / "a.txt"), (LocalTime{1994, 11, 1, 9, 30, 15, 500000000}));

  // A directory path moves the lists.
  rig.boxes.clear();
  typeAndOk("SUB\\");
  EXPECT_EQ(editor.panel.dirOpenList.path(), editor.panel.filOpenList.path());
  EXPECT_EQ(editor.panel.lblOpenPath.caption().substr(editor.panel.lblOpenPath.caption().size() - 4), "\\SUB");
  EXPECT_TRUE(rig.boxes.empty());
}

TEST_F(DateEditor, AFileGoneSinceTheListWasReadIsReported) {
  editor.load();
  run();
  fs::remove(dir_ / "a.txt");
  clickFile(0);
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Edit Date and Time: File not found"}));
  EXPECT_TRUE(editor.loaded());
  clickFile(1);  // B.TXT
  EXPECT_EQ(editor.lblFileDate.caption(), "02-03-2001");
}

// Enter on the pattern in use reads the folder again: the editor stays open, so files made
// meanwhile appear, and a folder deleted meanwhile is reported as any unreadable one.
TEST_F(DateEditor, EnterOnThePatternInUseReadsTheFolderAgain) {
  editor.load();
  run();
  ASSERT_EQ(editor.panel.filOpenList.listCount(), 3);
  std::ofstream(dir_ / "new.txt") << "new";
  typeAndOk("*.*");
  EXPECT_EQ(editor.panel.filOpenList.listCount(), 4);
  EXPECT_EQ(editor.panel.filOpenList.list(3), "NEW.TXT");
  EXPECT_EQ(editor.panel.txtOpenFile.text(), "*.*");
  EXPECT_TRUE(rig.boxes.empty()) << boxTexts().front();

  std::ofstream(dir_ / "sub" / "x.txt") << "x";
  typeAndOk("SUB");
  ASSERT_EQ(editor.panel.filOpenList.listCount(), 1);
  fs::remove_all(dir_ / "sub");
  typeAndOk("*.*");
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Edit Date and Time: Path not found"}));
  EXPECT_TRUE(editor.loaded());
  EXPECT_EQ(editor.panel.filOpenList.listCount(), 0) << "the names of the folder that has gone";
  EXPECT_TRUE(editor.panel.txtOpenFile.hasFocus());
}

// Opened in a directory that has been deleted since (as after "mkdir x; cd x; rmdir x"): the
// message says so, and a typed path and then the directory list lead on to the files.
TEST_F(DateEditor, ACurrentDirectoryDeletedBeforeLoadIsReportedAndATypedPathLeadsOut) {
  fs::create_directory(dir_ / "gone");
  fs::current_path(dir_ / "gone");
  fs::remove(dir_ / "gone");
  editor.load();
  run();
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Edit Date and Time: Path not found"}));
  EXPECT_TRUE(editor.loaded());
  EXPECT_EQ(editor.panel.lblOpenPath.caption(), "");
  EXPECT_EQ(editor.panel.drvOpenList.drive(), "C:");
  EXPECT_TRUE(editor.panel.txtOpenFile.hasFocus());

  const std::string here = platform::dosPathOf(dir_.string());
  typeAndOk(here);
  EXPECT_EQ(boxTexts().size(), 1u) << boxTexts().back();
  EXPECT_EQ(editor.panel.lblOpenPath.caption(), here);
  EXPECT_EQ(editor.panel.filOpenList.listCount(), 3);
  clickFile(0);
  EXPECT_EQ(editor.lblFileDate.caption(), "11-01-1994");

  // On into SUB by the directory list: its entry follows the current one.
  editor.panel.dirOpenList.setFocus();
  rig.display.key(forms::key::Down);
  rig.display.key(forms::key::Enter, 0, 13);
  run();
  EXPECT_EQ(editor.panel.dirOpenList.path(), here + "\\SUB");
  EXPECT_EQ(editor.panel.lblOpenPath.caption(), here + "\\SUB");
  EXPECT_EQ(boxTexts().size(), 1u);
}

TEST_F(DateEditor, CancelUnloadsAndRestoresTheMainMenuWhenNoOtherToolIsOpen) {
  editor.load();
  run();
  // A second tool open: the main menu stays minimised.
  forms::Form other{rig.app, "frmEditFile", forms::FormKind::Child, {1, 1, 5, 20}, "Other"};
  other.load();
  editor.panel.cmdOpenCancel.press();
  EXPECT_FALSE(editor.loaded());
  EXPECT_EQ(menu.windowState(), forms::WindowState::Minimized);
  other.unload();

  editor.load();
  run();
  EXPECT_EQ(menu.windowState(), forms::WindowState::Minimized);
  rig.display.key(forms::key::Escape, 0, 27);
  run();
  EXPECT_FALSE(editor.loaded());
  EXPECT_EQ(menu.windowState(), forms::WindowState::Normal);
}

TEST_F(DateEditor, NamesWithOddCharactersLeadToTheirFiles) {
  const std::vector<std::string> odd = {"odd name & co.txt", "\xE2\x82\xACuro.txt", "README.TXT", "readme.txt"};
  for (const std::string& name : odd) std::ofstream(dir_ / name) << name;
  setStamp(dir_ / "readme.txt", {1999, 9, 9, 9, 9, 9});
  editor.load();
  run();
  // Every line of the list shows the stamp of a file there, none gives an error.
  for (int i = 0; i < editor.panel.filOpenList.listCount(); ++i) {
    rig.clock.advance(1000);
    clickFile(i);
    SCOPED_TRACE(editor.panel.txtOpenFile.text());
    EXPECT_TRUE(rig.boxes.empty()) << (rig.boxes.empty() ? "" : rig.boxes[0].text);
    EXPECT_NE(editor.lblFileDate.caption(), "");
  }
  // Two names that differ only in case are told apart; the second one is set.
  int second = -1;
  for (int i = 0; i < editor.panel.filOpenList.listCount(); ++i)
    if (editor.panel.filOpenList.list(i).rfind("README~", 0) == 0) second = i;
  ASSERT_GE(second, 0);
  rig.clock.advance(1000);
  clickFile(second);
  EXPECT_EQ(editor.lblFileDate.caption(), "09-09-1999") << "readme.txt comes after README.TXT in byte order";
  rig.answers = {"05-05-2005", "05:05:05"};
  clickFile(second);
  EXPECT_EQ(stampOf(dir_ / "readme.txt"), (LocalTime{2005, 5, 5, 5, 5, 5}));
  EXPECT_NE(stampOf(dir_ / "README.TXT"), (LocalTime{2005, 5, 5, 5, 5, 5}));
}

// exFAT through FUSE takes no stamp change that names the modification time alone: the editor
// passes the access time on too, so the stamp reaches the file and the labels show it.
TEST_F(DateEditor, StampsReachAFuseExfatVolume) {
  const kestrel_test::ExfatMount volume;
  if (!volume.mounted()) GTEST_SKIP() << volume.whyNot();
  std::ofstream(volume.path() / "x.txt") << "x";
  setStamp(volume.path() / "x.txt", {1994, 11, 1, 9, 30, 16});
  struct stat before {};
  ASSERT_EQ(::stat((volume.path() / "x.txt").c_str(), &before), 0);
  // The volume is the current folder while the editor works in it, and no longer when it goes.
  struct Back {
    fs::path to;
    ~Back() { fs::current_path(to); }
  } back{dir_};
  fs::current_path(volume.path());
  editor.load();
  run();
  rig.answers = {"12-24-1994", "23:58:02"};
  typeAndOk("x.txt");
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Set Date: Change Date of X.TXT to What?",
                                                  "Set Time: Change Time of X.TXT to What?"}));
  // Read under the name the editor reached the file by: the volume takes names without regard to
  // case, and the kernel keeps what it last heard of each spelling for a second.
  EXPECT_EQ(stampOf(volume.path() / "X.TXT"), (LocalTime{1994, 12, 24, 23, 58, 2}));
  EXPECT_EQ(editor.lblFileDate.caption(), "12-24-1994");
  EXPECT_EQ(editor.lblFileTime.caption(), "23:58:02");
  struct stat after {};
  ASSERT_EQ(::stat((volume.path() / "X.TXT").c_str(), &after), 0);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec) << "the access time stays";
  editor.panel.cmdOpenCancel.press();
}

}  // namespace
}  // namespace hexcraft
