// frmEditFile on the headless display over real files in a temporary folder: the real file-open
// dialog picks the file, keys and clicks go through the toolkit, "Save Block?" and the Jump box
// are answered as they open, and the file on disk is read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "application.h"
#include "basic_text.h"
#include "dos_path.h"
#include "fake_clock.h"
#include "frm_edit_file.h"
#include "frm_extra.h"
#include "headless_display.h"
#include "host_file_system.h"
#include "page_view.h"
#include "temp_dir.h"
#include "text_box.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using forms::key::Enter;

// Position p of a file built from bytesOf(0, n - 1), counted from 1 as the editor counts, holds (p
// - 1) & 255, so page 241 starts with F0. When `to` is below `from` the loop doesn't run, and
// bytesOf(0, -1) gives the contents of an empty file.
std::string bytesOf(int from, int to) {  // from..to inclusive, wrapping at 256
  std::string s;
  for (int i = from; i <= to; ++i) s += static_cast<char>(i & 255);
  return s;
}

// Opens its own stream on each call, so it sees what is on disk at that moment and not the
// editor's page buffer. A file that can't be opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The editor inside a frame with a stand-in main menu. Boxes that open are answered from
// `answers` (a key each) and noted in `asked` by their title.
struct EditorRun {
  // Shows the main menu inside the loaded frame, then installs the idle hook that plays the user
  // when a box is open. An answer has to be queued before the action that opens its box, because
  // the hook supplies it while that action is still running. The hook captures `this`, so an
  // EditorRun must stay at the address where it was built.
  EditorRun() {
    frame.load();
    mainMenu.show();
    display.onIdle = [this] {
      forms::Form* box = app.activeForm();
      // Only the two kinds of box use up an answer; the file dialog and the editor itself leave
      // the queue alone. The empty check also guards front(), which is undefined on an empty
      // deque.
      if (!box || (box->name() != "MsgBox" && box->name() != "InputBox") || answers.empty()) return;
      asked.push_back(box->caption());
      // The prompt and the default text are copied before the answer runs, since the answer closes
      // the box and types over its text.
      if (box->name() == "InputBox") {
        prompts.push_back(box->control("lblPrompt")->caption());
        defaults.push_back(dynamic_cast<forms::TextBox&>(*box->control("txtAnswer")).text());
      }
      // The function is called while it is still in the queue and popped afterwards; popping first
      // would destroy it before the call.
      answers.front()();
      answers.pop_front();
    };
  }

  // Loads the editor and picks `hostPath` in its file-open dialog.
  void open(const fs::path& hostPath) {
    // The keys are queued before load(), which runs the dialog and returns once a file is picked
    // or the dialog is cancelled. The path is made absolute and turned into its DOS form, as the
    // dialog expects DOS names.
    display.type(platform::dosPathOf(fs::absolute(hostPath).string()));
    display.key(Enter, 0, 13);
    // A failed ASSERT leaves only this helper, not the test that called it, so a test whose later
    // steps need an open editor checks loaded() itself.
    ASSERT_TRUE(editor.load());
    pump();
  }
  // Dispatches until no input is pending and then redraws, so screen rows read afterwards show the
  // result of the last key. A box opened by one of these events is answered by the idle hook
  // inside dispatch().
  void pump() {
    while (display.pending() > 0) app.dispatch();
    app.refresh();
  }
  void key(int code, int shift = 0) {
    display.key(code, shift);
    pump();
  }
  void type(std::string_view text) {
    display.type(text);
    pump();
  }
  void answer(char letter) {
    answers.push_back([this, letter] { display.type(std::string(1, letter)); });
  }
  // The text is captured by copy because the lambda runs later, when the caller's string may be
  // gone.
  void answerText(std::string text) {
    answers.push_back([this, text] {
      display.type(text);
      display.key(Enter, 0, 13);
    });
  }
  void cancelBox() {
    answers.push_back([this] { display.key(forms::key::Escape, 0, 27); });
  }
  // `row` and `col` count from 0 inside the control's client area, so the border isn't part of
  // them; the screen position is worked out at the time of the call.
  void clickAt(const forms::Control& c, int row, int col) {
    clock.advance(1000);  // no double-click
    const forms::Rect r = c.screenClientRect();
    display.click(r.row + row, r.col + col);
    pump();
  }
  // Puts the page and the cursor somewhere and draws it as navigation would.
  void place(int64_t pageStart, int row, int col) {
    // Writes the state directly and so skips the checks of the navigation keys: no "Save Block?"
    // is asked and the cell isn't tested against the file's length. A test that has typed
    // something and wants it kept must save before it moves away like this.
    editor.state.pageStart = pageStart;
    editor.state.cursorRow = row;
    editor.state.cursorCol = col;
    editor.ShowPage();
    editor.DrawCursor();
    app.refresh();
  }
  // Row r of the hex view and of the character box as the screen shows them.
  std::string hexRow(int r) const {
    // A row is 49 columns wide: three for each of the 16 bytes, plus one at the end for the right
    // marker of the last byte. Byte c has its left marker at column 3c, its digits at 3c + 1 and
    // 3c + 2, and its right marker at 3c + 3.
    const forms::Rect c = editor.pctHex.screenClientRect();
    return display.plainRow(c.row + r).substr(static_cast<std::size_t>(c.col), 49);
  }
  std::string boxRow(int r) const {
    const forms::Rect c = editor.lblWholePage.screenClientRect();
    return display.row(c.row + r).substr(static_cast<std::size_t>(c.col), 16);
  }
  std::vector<int> cursor() const { return {editor.state.cursorRow, editor.state.cursorCol}; }
  uint8_t pageByte(int index) const { return editor.state.pageBytes[static_cast<std::size_t>(index)]; }

  // The order of these members matters. The application takes references to the display, clock and
  // file system, and the forms take the application, so each is built after what it uses and
  // destroyed before it.
  forms::HeadlessDisplay display;
  forms::testing::FakeClock clock;
  forms::HostFileSystem files;
  forms::Application app{display, clock, &files};
  forms::Form frame{app, "frmMDI", forms::FormKind::Frame, {0, 0, forms::kScreenRows, forms::kScreenCols}};
  forms::Form mainMenu{app, "frmMainMenu", forms::FormKind::Child, {3, 1, 12, 60}};
  FrmExtra extra{app};
  FrmEditFile editor{ShellForms{app, mainMenu, extra}};
  std::deque<std::function<void()>> answers;
  std::vector<std::string> asked, prompts, defaults;
};

class EditFileTest : public kestrel_test::TempDirTest {
 protected:
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the editor opens it. Using a name again truncates the earlier file, which the
  // loops over cases rely on. The name is relative, so the file lands in the current directory.
  fs::path file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
    return fs::current_path() / name;
  }
  EditorRun run;
};

// ---- Opening and the page display.

TEST_F(EditFileTest, OpeningFillsTheLabelsAndShowsTheFirstPage) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const fs::path p = file("data.bin", bytesOf(0, 299));
  // The first field is the access time and the second the modification time, which the date and
  // time labels are expected to show. The zone is set to UTC first so that the expected text
  // doesn't depend on the machine.
  const utimbuf stamp{0, 784'384'496};  // 1994-11-09 12:34:56 UTC
  ASSERT_EQ(::utime(p.c_str(), &stamp), 0);
  run.open(p);
  FrmEditFile& e = run.editor;
  ASSERT_TRUE(e.loaded());
  EXPECT_EQ(e.caption(), "Edit File");
  EXPECT_EQ(e.lblName.caption(), platform::upperCase(platform::dosPathOf(p.string())));
  // The file was created in lower case; the label shows it in upper case. Nine is the length of
  // the backslash plus "DATA.BIN".
  EXPECT_EQ(e.lblName.caption().substr(e.lblName.caption().size() - 9), "\\DATA.BIN");
  EXPECT_EQ(e.lblDate.caption(), "11-09-1994");
  EXPECT_EQ(e.lblTime.caption(), "12:34:56");
  EXPECT_EQ(e.lblSize.caption(), "300");
  EXPECT_EQ(e.lblByte.caption(), "1");
  EXPECT_TRUE(e.optHEX.value());
  EXPECT_TRUE(e.pctHex.hasFocus());
  EXPECT_EQ(e.pctHex.borderStyle(), 2);
  EXPECT_EQ(run.mainMenu.windowState(), forms::WindowState::Minimized);
  EXPECT_EQ(e.state.fileSize, 300);
  EXPECT_FALSE(e.state.blockChanged);
  EXPECT_EQ(run.hexRow(0), "<00>01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
  // Row 14 is the last row of a page: 14 * 16 = 224 = E0, and the page ends at 239 = EF, which
  // makes 15 rows of 16, or 240 bytes.
  EXPECT_EQ(run.hexRow(14), " E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF ");
  EXPECT_FALSE(e.cmdUp.enabled());
  EXPECT_TRUE(e.cmdDown.enabled());
  EXPECT_TRUE(e.cmdJump.enabled());
  EXPECT_EQ(e.cmdJump.mousePointer(), 12);
}

// Sizes and page starts show whole on the screen, with thousands separators while they fit in
// their labels and as plain digits past that.
TEST_F(EditFileTest, SizesAndPageStartsShowWholeWithThousandsSeparators) {
  // The last page starts 239 positions before the last byte, so 1,234,567 - 239 = 1,234,328. With
  // separators, 99,999,999,999 takes 14 characters and is still shown that way; 107,374,182,400
  // would take 15 and falls back to plain digits.
  struct Case {
    int64_t size;
    const char* sizeShown;
    const char* lastPageShown;  // the start of the page that End shows
  };
  for (const Case& c :
       {Case{1'234'567, "1,234,567", "1,234,328"}, Case{2'147'483'648, "2,147,483,648", "2,147,483,409"},
        Case{5'368'709'120, "5,368,709,120", "5,368,708,881"}, Case{99'999'999'999, "99,999,999,999", "99,999,999,760"},
        Case{107'374'182'400, "107374182400", "107374182161"}}) {
    EditorRun each;
    const fs::path p = file("BIG.BIN", "");
    // Growing the file sets its length without writing the data, so sizes of many gigabytes cost
    // little where the file system supports sparse files.
    fs::resize_file(p, static_cast<uintmax_t>(c.size));
    each.open(p);
    EXPECT_EQ(each.editor.lblSize.caption(), c.sizeShown);
    // The space after the number shows that the digits end there, so a number with extra
    // characters behind it would not match.
    EXPECT_NE(each.display.find(std::string("File Size: ") + c.sizeShown + " ").first, -1) << c.sizeShown;
    each.place(c.size - 239, 14, 15);
    EXPECT_NE(each.display.find(std::string(" First Byte: ") + c.lastPageShown).first, -1) << c.lastPageShown;
    EXPECT_NE(each.display.find("( ) ASCII").first, -1) << "the option buttons keep their captions";
    each.editor.unload();
  }
}

TEST_F(EditFileTest, SpecialBytesShowAsDigitsAndTheirCharacters) {
  // Line feed, carriage return, "&", the control codes and the upper half.
  const std::string bytes = std::string("\x0A\x0D\x26", 3) + bytesOf(0, 31) + bytesOf(127, 255);
  run.open(file("ODD.BIN", bytes));
  EXPECT_EQ(run.hexRow(0), "<0A>0D 26 00 01 02 03 04 05 06 07 08 09 0A 0B 0C ");
  EXPECT_EQ(run.boxRow(0), std::string("...\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09.\x0B\x0C", 16));
  EXPECT_EQ(run.boxRow(1), std::string(".\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C", 16));
  EXPECT_EQ(run.boxRow(2), std::string("\x1D\x1E\x1F\x7F") + bytesOf(128, 139));
  // 164 bytes: the last row holds 4, the rest of the page is blank in both views.
  EXPECT_EQ(run.hexRow(10), " FC FD FE FF" + std::string(37, ' '));
  EXPECT_EQ(run.boxRow(10), bytesOf(252, 255) + std::string(12, ' '));
  EXPECT_EQ(run.hexRow(11), std::string(49, ' '));
  // The character box is data: a terminal without a glyph for a byte shows "." there, not a
  // look-alike letter; the hex view and the labels are text.
  const forms::Rect box = run.editor.lblWholePage.screenClientRect();
  const forms::Rect hex = run.editor.pctHex.screenClientRect();
  for (int r = 0; r < 15; ++r) {
    const std::string marks = run.display.dataRow(box.row + r);
    EXPECT_EQ(marks.substr(static_cast<std::size_t>(box.col), 16), std::string(16, 'd')) << r;
    EXPECT_EQ(marks.substr(static_cast<std::size_t>(hex.col), 49), std::string(49, ' ')) << r;
    EXPECT_EQ(marks.find('d'), static_cast<std::size_t>(box.col)) << r;
  }
}

TEST_F(EditFileTest, PageEdgesOfSmallFiles) {
  // `down` changes between 240 and 241 bytes: a page holds 240, so the 241st byte is the first
  // that needs another page. With 239 bytes the last cell of row 14 is blank, which leaves four
  // spaces after EE.
  const struct {
    int size;
    std::string lastHexRow;  // the row that holds the last byte
    int lastRow;
    bool down;
  } cases[] = {
      {0, "<  >" + std::string(45, ' '), 0, false},  // the cursor markers alone
      {1, "<00>" + std::string(45, ' '), 0, false},
      {239, " E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE    ", 14, false},
      {240, " E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF ", 14, false},
      {241, " E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF ", 14, true},
      {256, " E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF ", 14, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EditorRun r;
    r.open(file("F" + std::to_string(c.size) + ".BIN", bytesOf(0, c.size - 1)));
    EXPECT_EQ(r.hexRow(c.lastRow), c.lastHexRow);
    if (c.lastRow < 14) {
      EXPECT_EQ(r.hexRow(c.lastRow + 1), std::string(49, ' '));
    }
    EXPECT_FALSE(r.editor.cmdUp.enabled());
    EXPECT_EQ(r.editor.cmdDown.enabled(), c.down);
    EXPECT_EQ(r.editor.cmdJump.enabled(), c.down);
    // If closing did open a box, this answer would close it and its title would land in `asked`,
    // so the check below would fail.
    r.answer('y');  // not asked: nothing was typed
    r.editor.unload();
    EXPECT_TRUE(r.asked.empty());
  }
}

// ---- Page changes and "Save Block?".

TEST_F(EditFileTest, PageDownAfterTypingAsksAndYesWritesThePage) {
  const std::string bytes = bytesOf(0, 499);
  const fs::path p = file("DATA.BIN", bytes);
  run.open(p);
  // The first two digits complete the first byte and move the cursor on. The third replaces just
  // the high half of 01, giving B1, and the cursor waits there for the low half. A half-typed byte
  // is saved like a complete one.
  run.type("a0b");  // byte 1 becomes A0, the high half of byte 2 B
  run.answer('y');
  run.key(forms::key::PageDown);
  EXPECT_EQ(run.asked, std::vector<std::string>{"Block Has Been Changed"});
  std::string expected = bytes;
  expected[0] = '\xA0';
  expected[1] = '\xB1';
  EXPECT_EQ(readAll(p), expected);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  EXPECT_FALSE(run.editor.state.blockChanged);
  // The cursor keeps its cell, column 1 of row 0, across the page change, so the markers now stand
  // around the second byte of page 241.
  EXPECT_EQ(run.hexRow(0).substr(0, 7), " F0<F1>");
}

// The wheel over the hex view or the character box pages as Page Up and Page Down do: a changed
// page asks "Save Block?" first (Cancel stays), the first page goes no further up.
TEST_F(EditFileTest, WheelOverEitherViewPagesLikePageUpAndDown) {
  const fs::path p = file("DATA.BIN", bytesOf(0, 999));
  run.open(p);
  const auto wheel = [this](const forms::Control& c, bool up) {
    const forms::Rect r = c.screenClientRect();
    run.display.mouse(up ? forms::MouseAction::WheelUp : forms::MouseAction::WheelDown, r.row + 2, r.col + 3);
    run.pump();
  };
  wheel(run.editor.pctHex, false);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  wheel(run.editor.lblWholePage, false);
  EXPECT_EQ(run.editor.state.pageStart, 481);
  wheel(run.editor.lblWholePage, true);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  run.type("ff");
  run.cancelBox();
  wheel(run.editor.pctHex, true);
  EXPECT_EQ(run.asked, std::vector<std::string>{"Block Has Been Changed"});
  EXPECT_EQ(run.editor.state.pageStart, 241) << "Cancel stays on the page";
  EXPECT_TRUE(run.editor.state.blockChanged);
  run.answer('n');
  wheel(run.editor.pctHex, true);
  EXPECT_EQ(run.editor.state.pageStart, 1);
  wheel(run.editor.pctHex, true);
  EXPECT_EQ(run.editor.state.pageStart, 1);
  EXPECT_EQ(readAll(p), bytesOf(0, 999));
}

TEST_F(EditFileTest, NoDiscardsTheTypedBytesAndCancelKeepsThem) {
  const std::string bytes = bytesOf(0, 499);
  const fs::path p = file("DATA.BIN", bytes);
  run.open(p);
  run.type("ff");
  // Cancel calls off the page change as well as the save: the page start, the typed byte and the
  // changed flag all stay, so the next PageDown asks again.
  run.cancelBox();
  run.key(forms::key::PageDown);
  EXPECT_EQ(run.editor.state.pageStart, 1);
  EXPECT_TRUE(run.editor.state.blockChanged);
  EXPECT_EQ(run.hexRow(0).substr(0, 7), " FF<01>");
  EXPECT_EQ(run.pageByte(0), 0xFF);

  run.answer('n');
  run.key(forms::key::PageDown);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  EXPECT_FALSE(run.editor.state.blockChanged);
  run.key(forms::key::PageUp);  // not asked again: the page is clean
  EXPECT_EQ(run.asked.size(), 2u);
  // The page has been read from the file again, so the first byte is back to 00 and not the FF
  // that was discarded.
  EXPECT_EQ(run.pageByte(0), 0x00);
  EXPECT_EQ(readAll(p), bytes);
}

// After "Save Block?" No the new page starts with nothing typed: a later save writes the byte
// typed there and no byte of the page left behind, even where another program has written since.
TEST_F(EditFileTest, ASaveAfterNoWritesOnlyWhatWasTypedOnTheNewPage) {
  const std::string bytes = bytesOf(0, 499);
  const fs::path p = file("DATA.BIN", bytes);
  run.open(p);
  run.type("ff");  // byte 1, on the first page; the cursor moves on to byte 2
  run.answer('n');
  run.key(forms::key::PageDown);
  ASSERT_EQ(run.editor.state.pageStart, 241);
  std::fstream(p, std::ios::in | std::ios::out | std::ios::binary).seekp(240).write("Q", 1);  // byte 241
  run.type("ab");                                                                             // byte 242
  run.editor.SaveBlock();
  std::string expected = bytes;
  expected[240] = 'Q';
  expected[241] = '\xAB';
  EXPECT_TRUE(readAll(p) == expected) << "a byte typed on the page left behind came back";
}

// Another program (another Hexcraft's Save As, say) writes into the file after the page was read:
// a save writes only the bytes typed over, so every other byte keeps what that program wrote.
TEST_F(EditFileTest, ASaveKeepsEveryByteItDidNotType) {
  const fs::path p = file("OTHER.BIN", std::string(4000, '\0'));
  run.open(p);
  // The values start at 7 so that the first 240 bytes run from 7 to 246. None of them is zero, so
  // a stale zero from the page written back anywhere would show.
  const std::string written = bytesOf(7, 4006);
  {
    // Opening for both reading and writing keeps the existing contents, where an output stream
    // alone would truncate the file. The inner block closes the stream, so its bytes are in the
    // file before the editor saves.
    std::fstream other(p, std::ios::in | std::ios::out | std::ios::binary);
    other.write(written.data(), static_cast<std::streamsize>(written.size()));
  }
  run.type("ab");  // byte 1 becomes AB; the page still shows zeros elsewhere
  EXPECT_EQ(run.hexRow(0).substr(0, 7), " AB<00>");
  run.editor.SaveBlock();
  std::string expected = written;
  expected[0] = '\xAB';
  // Compared with == inside EXPECT_TRUE so that a failure doesn't print two strings of 4000 bytes.
  EXPECT_TRUE(readAll(p) == expected) << "a byte the editor did not type was written back";

  // Saving again with nothing typed since writes nothing.
  std::fstream(p, std::ios::in | std::ios::out | std::ios::binary).write("Q", 1);
  // The first save cleared the record of typed bytes. If it hadn't, the AB still on the page would
  // overwrite the Q.
  run.editor.SaveBlock();
  EXPECT_EQ(readAll(p)[0], 'Q');
}

TEST_F(EditFileTest, SavingNeverWritesPastTheEndOfTheFile) {
  // A page 100 bytes before the end: all typed bytes of the page, only 101 of them in the file.
  const std::string bytes = bytesOf(0, 999);
  const fs::path p = file("DATA.BIN", bytes);
  run.open(p);
  run.place(900, 0, 0);
  run.editor.optASCII.setValue(true);
  run.pump();
  run.type(std::string(240, 'x'));                    // the cursor stops on the last byte of the file
  EXPECT_EQ(run.cursor(), (std::vector<int>{6, 4}));  // 900 + 100 = 1000
  run.editor.SaveBlock();
  // The page starts at position 900, so the 899 bytes before it are unchanged and positions 900 to
  // 1000, 101 bytes, become x. The typing beyond that went into the last byte over and over.
  EXPECT_EQ(readAll(p), bytes.substr(0, 899) + std::string(101, 'x'));

  // An empty file takes nothing.
  EditorRun empty;
  const fs::path e = file("EMPTY.BIN", "");
  empty.open(e);
  empty.type("12345678");
  empty.editor.optASCII.setValue(true);
  empty.type("abc");
  EXPECT_EQ(empty.cursor(), (std::vector<int>{0, 0}));
  // The page buffer takes the typed character even though the file has no byte there; the zero
  // length checked at the end shows that it isn't written.
  EXPECT_EQ(empty.pageByte(0), 'c');
  empty.editor.cmdSave.press();
  empty.answer('y');
  empty.editor.unload();
  EXPECT_FALSE(empty.editor.loaded());
  EXPECT_EQ(fs::file_size(e), 0u);
}

// Pages across the 2 GiB and 4 GiB marks of a sparse file: the typed bytes land exactly where
// they were typed, none at a position cut to 32 bits, and the file keeps its length.
TEST_F(EditFileTest, BytesTypedAcrossTheTwoAndFourGibibyteMarksLandWhereTyped) {
  constexpr int64_t kTwoGiB = int64_t{1} << 31, kFourGiB = int64_t{1} << 32;
  const fs::path p = file("SPARSE.BIN", "");
  // The extra 4096 bytes keep the whole typed range inside the file at the 4 GiB mark too; bytes
  // past the end wouldn't be written.
  fs::resize_file(p, static_cast<std::uintmax_t>(kFourGiB + 4096));
  run.open(p);
  const std::string typed = bytesOf(0xA0, 0xAF);  // 16 bytes, 8 each side of the mark
  const std::string digits = "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf";
  for (const int64_t mark : {kTwoGiB, kFourGiB}) {
    // Offset mark - 8 is position mark - 7, so the first cell of the page lies 8 bytes before the
    // mark. Bytes A0 to A7 fall below it and A8 to AF at or above it. Each round saves before the
    // next place(), which moves away without asking.
    run.place(mark - 8 + 1, 0, 0);  // positions count from 1
    run.type(digits);
    run.editor.SaveBlock();
  }
  std::ifstream in(p, std::ios::binary);
  // The buffer starts as question marks, so a failed seek or a short read shows up as a mismatch
  // with the expected zeros and typed bytes.
  const auto at = [&in](int64_t offset, std::size_t size) {
    std::string bytes(size, '?');
    in.seekg(static_cast<std::streamoff>(offset)).read(bytes.data(), static_cast<std::streamsize>(size));
    return bytes;
  };
  EXPECT_TRUE(at(kTwoGiB - 16, 32) == std::string(8, '\0') + typed + std::string(8, '\0'));
  EXPECT_TRUE(at(kFourGiB - 16, 32) == std::string(8, '\0') + typed + std::string(8, '\0'));
  // Offset 2^32 cut to 32 bits is 0, so with such a cut the eight bytes A8 to AF would have landed
  // at the start of the file.
  EXPECT_TRUE(at(0, 16) == std::string(16, '\0')) << "a position past 4 GiB was cut to 32 bits";
  EXPECT_EQ(fs::file_size(p), static_cast<std::uintmax_t>(kFourGiB + 4096));
}

TEST_F(EditFileTest, CursorCellCarriesOverToTheNextFileAndItsBytesPastTheEndStayOut) {
  run.open(file("LONG.BIN", bytesOf(0, 999)));
  run.key(forms::key::End);
  EXPECT_EQ(run.cursor(), (std::vector<int>{14, 15}));
  run.editor.unload();
  ASSERT_FALSE(run.editor.loaded());
  EXPECT_EQ(run.mainMenu.windowState(), forms::WindowState::Normal);

  const fs::path shortFile = file("SHORT.BIN", "abc");
  run.open(shortFile);
  // Loading resets the page start to 1 but not the cursor, which stays on cell 239 although this
  // file ends at cell 2. Typing there marks the page as changed, so closing asks, yet answering
  // yes leaves the three bytes as they were.
  EXPECT_EQ(run.cursor(), (std::vector<int>{14, 15}));
  EXPECT_EQ(run.editor.state.pageStart, 1);
  run.type("12");
  run.answer('y');
  run.editor.unload();
  EXPECT_EQ(run.asked.size(), 1u);
  EXPECT_EQ(readAll(shortFile), "abc");
}

// ---- Closing.

TEST_F(EditFileTest, ExitWithAChangedPageAndCancelKeepsTheEditorOpen) {
  const fs::path p = file("DATA.BIN", bytesOf(0, 99));
  run.open(p);
  run.type("7");
  run.cancelBox();
  run.editor.cmdExit.press();
  EXPECT_TRUE(run.editor.loaded());
  EXPECT_TRUE(run.editor.state.blockChanged);
  EXPECT_EQ(run.mainMenu.windowState(), forms::WindowState::Minimized);
  // The frame's way out asks too and stays when refused.
  run.cancelBox();
  // Unloading the frame reports false when the editor refuses to close. It needs its own queued
  // answer, because the one before was used up by the Exit button.
  EXPECT_FALSE(run.app.unload(run.frame));
  EXPECT_TRUE(run.editor.loaded());

  run.answer('y');
  run.editor.cmdExit.press();
  EXPECT_FALSE(run.editor.loaded());
  EXPECT_FALSE(run.editor.state.blockChanged);
  EXPECT_FALSE(run.editor.state.editFile.isOpen());
  EXPECT_EQ(run.mainMenu.windowState(), forms::WindowState::Normal);
  // The one digit typed replaced the high half of 00, hence 70.
  EXPECT_EQ(static_cast<uint8_t>(readAll(p)[0]), 0x70);
  EXPECT_EQ(fs::file_size(p), 100u);
}

TEST_F(EditFileTest, ClosingWhileAnotherToolIsOpenLeavesTheMainMenuMinimised) {
  // Closing the editor restores the main menu only when no other tool window is open. This form is
  // local to the test and so is destroyed before the application it belongs to, which lives in the
  // fixture.
  forms::Form other{run.app, "frmCompressedFile", forms::FormKind::Child, {14, 2, 5, 20}};
  run.open(file("DATA.BIN", "abc"));
  other.show();
  run.editor.unload();
  EXPECT_FALSE(run.editor.loaded());
  EXPECT_EQ(run.mainMenu.windowState(), forms::WindowState::Minimized);
}

TEST_F(EditFileTest, CancellingTheDialogLeavesNothingOpen) {
  // Escape is queued before load() for the same reason as the path in open(). That helper can't be
  // used here since it asserts that loading succeeds.
  run.display.key(forms::key::Escape, 0, 27);
  EXPECT_FALSE(run.editor.load());
  EXPECT_EQ(run.mainMenu.windowState(), forms::WindowState::Normal);
  EXPECT_FALSE(run.editor.state.editFile.isOpen());
}

TEST_F(EditFileTest, ShowStatusCentresTheStatusWindowOnTheScreen) {
  run.open(file("DATA.BIN", "abc"));
  run.extra.load();
  run.editor.ShowStatus("Searching...", 1);
  run.app.refresh();
  EXPECT_TRUE(run.extra.visible());
  // The order is row, column, height, width. The text has 12 characters and one line, and the
  // border adds two to each: 14 wide, 3 high. The second window, for 20 characters and three
  // lines, is 22 wide and 5 high around the same centre: 34 + 7 and 30 + 11 are both 41.
  EXPECT_EQ(run.extra.rect(), (forms::Rect{12, 34, 3, 14}));
  const forms::Rect inside = run.extra.screenClientRect();
  EXPECT_EQ(run.display.row(inside.row).substr(static_cast<std::size_t>(inside.col), 12), "Searching...");
  run.editor.ShowStatus("Building New File...", 3);  // an odd length and more lines
  EXPECT_EQ(run.extra.rect(), (forms::Rect{11, 30, 5, 22}));
  // Of the three text rows 0 to 2, row 1 is the middle one.
  EXPECT_EQ(run.extra.printRow(), 1);
  run.extra.unload();
}

// ---- Navigation.

struct NavCase {
  const char* what;
  int fileSize;
  int64_t pageStart;
  int row, col;
  int key, shift;
  int64_t toPageStart;
  int toRow, toCol;
};

TEST_F(EditFileTest, NavigationKeys) {
  using namespace forms::key;
  // Page starts are limited at both ends: PageUp from 100 goes to 1, and End in 1000 bytes goes to
  // 1000 - 239 = 761. A cell that the new page lacks becomes the first: page 241 of 320 bytes has
  // 80, so row 10 is gone. Down needs a byte 16 further on: from row 5, column 3 that is cell 99,
  // the last of 100; from column 4 it would be cell 100, so the cursor stays.
  const NavCase cases[] = {
      {"PageUp stops at 1", 1000, 100, 3, 4, PageUp, 0, 1, 3, 4},
      {"PageDown keeps a valid cell", 1000, 1, 3, 4, PageDown, 0, 241, 3, 4},
      {"PageDown to a shorter page", 320, 1, 10, 2, PageDown, 0, 241, 0, 0},
      {"PageDown on the last page", 300, 61, 2, 2, PageDown, 0, 61, 2, 2},
      {"End", 1000, 1, 2, 2, End, 0, 761, 14, 15},
      {"End in a one-page file", 200, 1, 2, 2, End, 0, 1, 2, 2},
      {"Home", 1000, 500, 7, 7, Home, 0, 1, 0, 0},
      {"Left", 1000, 1, 3, 4, Left, 0, 1, 3, 3},
      {"Left to the row above", 1000, 1, 3, 0, Left, 0, 1, 2, 15},
      {"Left at the start of the file", 1000, 1, 0, 0, Left, 0, 1, 0, 0},
      {"Left to the page before", 1000, 241, 0, 0, Left, 0, 1, 14, 15},
      {"Up", 1000, 1, 3, 4, Up, 0, 1, 2, 4},
      {"Up at the top of the file", 1000, 1, 0, 4, Up, 0, 1, 0, 4},
      {"Up to the page before", 1000, 50, 0, 5, Up, 0, 1, 14, 5},
      {"Right", 1000, 1, 3, 4, Right, 0, 1, 3, 5},
      {"Right to the next row", 1000, 1, 3, 15, Right, 0, 1, 4, 0},
      {"Right to the next page", 1000, 1, 14, 15, Right, 0, 241, 0, 0},
      {"Right on the last byte", 100, 1, 6, 3, Right, 0, 1, 6, 3},
      {"Down", 1000, 1, 3, 4, Down, 0, 1, 4, 4},
      {"Down to the next page", 1000, 1, 14, 3, Down, 0, 241, 0, 3},
      {"Down to a page without that column", 300, 1, 14, 3, Down, 0, 241, 0, 0},
      {"Down with fewer than 16 bytes after", 100, 1, 5, 4, Down, 0, 1, 5, 4},
      {"Down with 16 bytes after", 100, 1, 5, 3, Down, 0, 1, 6, 3},
      {"Shift+Right", 1000, 1, 3, 4, Right, forms::kShiftMask, 1, 3, 4},
      {"Ctrl+Down", 1000, 1, 3, 4, Down, forms::kCtrlMask, 1, 3, 4},
      {"Alt+PageDown", 1000, 1, 3, 4, PageDown, forms::kAltMask, 1, 3, 4},
      {"Ctrl+End", 1000, 1, 3, 4, End, forms::kCtrlMask, 1, 3, 4},
  };
  for (const NavCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new editor for each case, because the cursor survives closing a file and would carry over
    // into the next case.
    EditorRun r;
    r.open(file("N" + std::to_string(c.fileSize) + ".BIN", bytesOf(0, c.fileSize - 1)));
    r.place(c.pageStart, c.row, c.col);
    r.key(c.key, c.shift);
    EXPECT_EQ(r.editor.state.pageStart, c.toPageStart);
    EXPECT_EQ(r.cursor(), (std::vector<int>{c.toRow, c.toCol}));
    // The markers stand around the cursor byte.
    const std::string row = r.hexRow(r.editor.state.cursorRow);
    EXPECT_EQ(row[static_cast<std::size_t>(3 * c.toCol)], '<');
    EXPECT_EQ(row[static_cast<std::size_t>(3 * c.toCol + 3)], '>');
    // The print position rests on the first digit of the cursor byte, one column right of its left
    // marker.
    EXPECT_EQ(r.editor.pctHex.printCol(), 3 * c.toCol + 1);
    EXPECT_TRUE(r.asked.empty());
  }
}

TEST_F(EditFileTest, ArrowsOverAPageEdgeAfterCancelStayOnThePage) {
  run.open(file("DATA.BIN", bytesOf(0, 999)));
  run.place(241, 14, 15);
  // Position 480 holds 479 & 255 = DF, and the digit replaces its high half to give 5F. That
  // leaves the page changed, so each of the four keys below asks once and uses one queued Cancel.
  run.type("5");
  run.cancelBox();
  run.key(forms::key::Right);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  // The refused page change stops the new page from being read, but the cursor still moves to the
  // cell it would have had there. Left then does the same in the other direction, while Home and
  // End leave the cursor alone.
  EXPECT_EQ(run.cursor(), (std::vector<int>{0, 0}));
  run.cancelBox();
  run.key(forms::key::Left);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  EXPECT_EQ(run.cursor(), (std::vector<int>{14, 15}));
  run.cancelBox();
  run.key(forms::key::Home);
  run.cancelBox();
  run.key(forms::key::End);
  EXPECT_EQ(run.editor.state.pageStart, 241);
  EXPECT_EQ(run.cursor(), (std::vector<int>{14, 15}));
  EXPECT_TRUE(run.editor.state.blockChanged);
  EXPECT_EQ(run.pageByte(239), 0x5F);
  EXPECT_EQ(run.asked.size(), 4u);
}

TEST_F(EditFileTest, JumpReadsItsAnswer) {
  // An accepted jump makes the answer the page start and keeps the cell if the new page has it:
  // cell 164 exists from position 256 but not from 1000, where a single byte is left. Zero,
  // negative numbers, 1001 and Cancel stay at 500.
  const struct {
    std::string answer;  // empty: cancel
    int64_t pageStart;
    std::vector<int> cursor;
  } cases[] = {
      {"&H100", 256, {10, 4}}, {"12abc", 12, {10, 4}}, {"1000", 1000, {0, 0}}, {"0", 500, {10, 4}},
      {"-5", 500, {10, 4}},    {"", 500, {10, 4}},     {"1001", 500, {10, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EditorRun r;
    r.open(file("DATA.BIN", bytesOf(0, 999)));
    r.place(500, 10, 4);
    r.type("1");  // the rejected answers re-read the page, dropping this
    // The answers are used in the order they are queued, so "Save Block?" gets its No first and
    // the Jump box gets the next one.
    r.answer('n');
    if (c.answer.empty()) r.cancelBox();
    else r.answerText(c.answer);
    r.editor.cmdJump.press();
    r.pump();
    EXPECT_EQ(r.asked, (std::vector<std::string>{"Block Has Been Changed", "Jump"}));
    EXPECT_EQ(r.prompts, std::vector<std::string>{"Jump To Where (up to 1000)?"});
    EXPECT_EQ(r.defaults, std::vector<std::string>{"500"});
    EXPECT_EQ(r.editor.state.pageStart, c.pageStart);
    EXPECT_EQ(r.cursor(), c.cursor);
    EXPECT_FALSE(r.editor.state.blockChanged);
    // Shows that the bytes came from the file: at page 500, cell 164 is (499 + 164) & 255 = 97
    // hex, while the discarded digit had made it 17.
    EXPECT_EQ(r.pageByte(r.editor.state.cursorIndex()),
              static_cast<uint8_t>((c.pageStart - 1 + r.editor.state.cursorIndex()) & 255));
  }
}

TEST_F(EditFileTest, ClicksSelectValidCells) {
  run.open(file("DATA.BIN", bytesOf(0, 99)));  // rows 0-5 full, row 6 holds 4 bytes
  // In the hex view the column divided by three gives the cell, and the trailing column 48 counts
  // as the last cell, 15. In the character box the column is the cell. All clicks go to one
  // editor, so a click past the end, such as row 6, column 12 (cell 100), expects the cursor of
  // the case before it.
  const struct {
    bool charBox;
    int row, col;
    std::vector<int> cursor;
  } cases[] = {
      {false, 2, 48, {2, 15}}, {false, 2, 0, {2, 0}}, {false, 3, 1, {3, 0}},  {false, 3, 2, {3, 0}},
      {false, 4, 3, {4, 1}},   {false, 6, 9, {6, 3}}, {false, 6, 12, {6, 3}},  // past the end: stays
      {false, 9, 3, {6, 3}},   {true, 1, 7, {1, 7}},  {true, 6, 4, {1, 7}},   {true, 5, 15, {5, 15}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
    // The two controls have different types, so one is cast to their common base to let the
    // conditional yield a single reference.
    run.clickAt(c.charBox ? static_cast<const forms::Control&>(run.editor.lblWholePage) : run.editor.pctHex, c.row,
                c.col);
    EXPECT_EQ(run.cursor(), c.cursor);
    const std::string row = run.hexRow(c.cursor[0]);
    EXPECT_EQ(row[static_cast<std::size_t>(3 * c.cursor[1])], '<');
  }
  EXPECT_TRUE(run.editor.pctHex.hasFocus());
}

TEST_F(EditFileTest, FocusDrawsTheBorderAndKeepsTheMarkers) {
  run.open(file("DATA.BIN", bytesOf(0, 99)));
  run.key(forms::key::Right);
  run.editor.cmdSave.setFocus();
  run.app.refresh();
  // The border style is 2 while the hex view has the focus and 1 otherwise.
  EXPECT_EQ(run.editor.pctHex.borderStyle(), 1);
  EXPECT_EQ(run.hexRow(0).substr(0, 8), " 00<01>0");
  run.type("c");  // typing goes on at the cursor byte while a button has the focus
  EXPECT_EQ(run.pageByte(1), 0xC1);
  // Choosing an entry mode hands the focus back to the hex view, as the next two checks show.
  run.editor.optASCII.setValue(true);
  EXPECT_TRUE(run.editor.pctHex.hasFocus());
  EXPECT_EQ(run.editor.pctHex.borderStyle(), 2);
}

// ---- Byte entry.

struct EntryCase {
  // `index` names the byte to check, which needn't be the one under the cursor afterwards. A first
  // digit leaves the cursor in place and the second moves it on; on the file's last byte it can't
  // move, so "123" makes 12 and then puts 3 in the high half, giving 32.
  const char* what;
  bool ascii;
  int fileSize;
  int64_t pageStart;
  int row, col;
  std::string typed;
  int index;  // the page byte to look at
  int value;
  int toRow, toCol;
  int64_t toPageStart;
};

TEST_F(EditFileTest, ByteEntry) {
  const EntryCase cases[] = {
      {"high digit", false, 1000, 1, 3, 15, "a", 63, 0xAF, 3, 15, 1},
      {"high and low digit", false, 1000, 1, 3, 15, "a0", 63, 0xA0, 4, 0, 1},
      {"digits of two bytes", false, 1000, 1, 0, 0, "1234", 1, 0x34, 0, 2, 1},
      {"rejected keys", false, 1000, 1, 3, 15, "g \r-", 63, 0x3F, 3, 15, 1},
      {"upper-case digits", false, 1000, 1, 0, 0, "Fe", 0, 0xFE, 0, 1, 1},
      {"ASCII letter", true, 1000, 1, 0, 0, "A", 0, 0x41, 0, 1, 1},
      {"ASCII ampersand", true, 1000, 1, 0, 3, "&", 3, 0x26, 0, 4, 1},
      {"ASCII at a row end", true, 1000, 1, 2, 15, "z", 47, 'z', 3, 0, 1},
      {"low digit of the last byte", false, 100, 1, 6, 3, "12", 99, 0x12, 6, 3, 1},
      {"the last byte takes the high half again", false, 100, 1, 6, 3, "123", 99, 0x32, 6, 3, 1},
      {"ASCII on the last byte", true, 100, 1, 6, 3, "xy", 99, 'y', 6, 3, 1},
      {"last byte of a later page", false, 300, 61, 14, 15, "ab", 239, 0xAB, 14, 15, 61},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRun r;
    const fs::path p = file("E.BIN", bytesOf(0, c.fileSize - 1));
    r.open(p);
    if (c.ascii) r.editor.optASCII.setValue(true);
    r.place(c.pageStart, c.row, c.col);
    r.type(c.typed);
    EXPECT_EQ(r.pageByte(c.index), c.value);
    EXPECT_EQ(r.cursor(), (std::vector<int>{c.toRow, c.toCol}));
    EXPECT_EQ(r.editor.state.pageStart, c.toPageStart);
    EXPECT_TRUE(r.editor.state.blockChanged);
    // The character box shows the byte; the hex view shows its digits.
    const int row = c.index / 16, col = c.index % 16;
    const std::string shown = c.value == '&' ? "." : std::string(1, static_cast<char>(c.value));
    EXPECT_EQ(r.boxRow(row).substr(static_cast<std::size_t>(col), 1), shown);
    EXPECT_EQ(r.hexRow(row).substr(static_cast<std::size_t>(3 * col + 1), 2), hexByte(static_cast<uint8_t>(c.value)));
    // Nothing reached the file, and its length stays.
    EXPECT_EQ(readAll(p), bytesOf(0, c.fileSize - 1));
  }
}

TEST_F(EditFileTest, TypingPastTheLastCellOfAFullPageAsksAtOnce) {
  const std::string bytes = bytesOf(0, 999);
  const fs::path p = file("DATA.BIN", bytes);
  run.open(p);
  run.place(1, 14, 15);
  run.cancelBox();
  // The second digit completes the byte and moves the cursor off the page, which starts a page
  // change and its question. Cancel keeps the page and the typed 99, but the cursor has already
  // gone to the first cell.
  run.type("99");
  EXPECT_EQ(run.asked.size(), 1u);
  EXPECT_EQ(run.editor.state.pageStart, 1);
  EXPECT_EQ(run.cursor(), (std::vector<int>{0, 0}));
  EXPECT_EQ(run.pageByte(239), 0x99);
  EXPECT_TRUE(run.editor.state.blockChanged);

  run.place(1, 14, 15);
  run.answer('y');
  run.type("88");
  EXPECT_EQ(run.editor.state.pageStart, 241);
  EXPECT_EQ(run.cursor(), (std::vector<int>{0, 0}));
  EXPECT_EQ(run.hexRow(0).substr(0, 4), "<F0>");
  std::string expected = bytes;
  // Only the last value typed into the cell is written; the 99 from the cancelled attempt was
  // replaced by 88 before the save.
  expected[239] = '\x88';
  EXPECT_EQ(readAll(p), expected);

  run.place(241, 14, 15);
  run.answer('n');
  run.type("77");
  // No still lets the page change go ahead, from 241 to 481, and drops the 77, so the file keeps
  // its earlier contents.
  EXPECT_EQ(run.editor.state.pageStart, 481);
  EXPECT_EQ(readAll(p), expected);
}

}  // namespace
}  // namespace hexcraft
