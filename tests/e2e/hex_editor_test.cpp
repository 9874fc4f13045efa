// The hex editor in a real terminal: main menu -> Edit File -> the file picked in the file dialog
// -> typed hex digits -> Page Down -> "Save Block?" -> Yes, and the bytes on disk; Exit with a
// changed page answered with Cancel keeps the editor open; a file that cannot be opened is
// reported and Hexcraft goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;
namespace fs = std::filesystem;

// A scratch folder with DATA.BIN: 500 bytes counting 0, 1, 2, ... (wrapping at 256).
class EditFolder {
 public:
  EditFolder() {
    for (int i = 0; i < 500; ++i) original_ += static_cast<char>(i & 255);
    if (!scratch_.path().empty()) scratch_.write("DATA.BIN", original_);
  }
  std::string path() const { return scratch_.path().string(); }
  const std::string& original() const { return original_; }
  std::string data() const { return scratch_.read("DATA.BIN"); }

 private:
  e2e::ScratchFolder scratch_{"editor-e2e"};
  std::string original_;
};

// Starts Hexcraft in the folder and opens DATA.BIN in the editor.
void openEditor(Terminal& t) {
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('e'));
  ASSERT_TRUE(e2e::pickFile(t, "Open File", "DATA.BIN"));
  ASSERT_TRUE(t.waitFor("First Byte: 1")) << t.screenText();
  ASSERT_TRUE(t.waitFor("<00>01 02 03")) << t.screenText();
  t.settle(50ms);
}

Terminal::Options in(const EditFolder& folder) { return e2e::startedIn(folder.path()); }

TEST(HexEditorE2e, TypedDigitsReachTheFileThroughSaveBlockYes) {
  EditFolder folder;
  ASSERT_FALSE(folder.path().empty());
  Terminal t({e2e::programPath("hexcraft")}, in(folder));
  ASSERT_NO_FATAL_FAILURE(openEditor(t));
  EXPECT_TRUE(t.contains("C:\\") && t.contains("\\DATA.BIN")) << t.screenText();
  EXPECT_TRUE(t.contains("File Size: 500")) << t.screenText();

  t.type("4142c");
  ASSERT_TRUE(t.waitFor(" 41 42<C2>03")) << t.screenText();
  EXPECT_TRUE(t.contains("AB")) << t.screenText();  // the character box
  EXPECT_EQ(folder.data(), folder.original());      // nothing written yet

  t.send(keys::PageDown);
  ASSERT_TRUE(t.waitFor("Save Block?")) << t.screenText();
  EXPECT_TRUE(t.contains("Block Has Been Changed")) << t.screenText();
  t.settle(30ms);
  t.type("y");
  ASSERT_TRUE(t.waitFor("First Byte: 241")) << t.screenText();
  std::string expected = folder.original();
  expected[0] = '\x41';
  expected[1] = '\x42';
  expected[2] = '\xC2';
  EXPECT_EQ(folder.data(), expected);

  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitForGone("First Byte:")) << t.screenText();
  EXPECT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();  // the main menu, restored
  EXPECT_EQ(folder.data(), expected);
}

// A terminal that sends Alt+key as the key's character with the eighth bit set (Debian's xterm
// when it is not asked for Esc): "\u00e5" is Alt+E, "\u00e1" Alt+A, "\u00f8" Alt+X, each in UTF-8.
// Where nothing is typed they are those Alt keys; in the file dialog's name box the name is typed.
TEST(HexEditorE2e, AltKeysWithTheEighthBitSetActAndTypeNoByte) {
  EditFolder folder;
  ASSERT_FALSE(folder.path().empty());
  Terminal t({e2e::programPath("hexcraft")}, in(folder));
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  EXPECT_NE(t.output().find("\x1b[?1036h"), std::string::npos) << "xterm is not asked to send Alt as Esc";

  t.send("\xc3\xa5");  // Alt+E: Edit File
  ASSERT_TRUE(e2e::pickFile(t, "Open File", "DATA.BIN"));
  ASSERT_TRUE(t.waitFor("<00>01 02 03")) << t.screenText();
  ASSERT_TRUE(t.waitIdle()) << t.screenText();
  t.send("\xc3\xa1");  // Alt+A in HEX mode: the ASCII option, no byte typed
  ASSERT_TRUE(t.waitFor("(\u2022) ASCII")) << t.screenText();
  t.send(keys::PageDown);
  // No "Save Block?" on the way. The page is drawn whole before the wheel goes over it (the label
  // above it may show before its rows; the first byte may show the cursor's mark).
  ASSERT_TRUE(t.waitFor("First Byte: 241")) << t.screenText();
  ASSERT_TRUE(t.waitIdle()) << t.screenText();
  EXPECT_FALSE(t.contains("Save Block?")) << t.screenText();
  // The wheel over the hex view pages back up.
  const auto digits = t.find("F1 F2 F3");
  ASSERT_TRUE(digits) << t.screenText();
  t.mouseMove(digits->first + 2, digits->second + 4);
  t.wheel(digits->first + 2, digits->second + 4, true);
  ASSERT_TRUE(t.waitFor("<00>01 02 03")) << t.screenText();
  ASSERT_TRUE(t.waitIdle()) << t.screenText();
  EXPECT_FALSE(t.contains("Save Block?")) << t.screenText();

  t.send("\xc3\xb8");  // Alt+X, which has no code page 437 letter: Exit even in ASCII mode
  ASSERT_TRUE(t.waitForGone("First Byte:")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();
  ASSERT_TRUE(t.waitIdle()) << t.screenText();
  t.send("\xc3\xb8");  // Alt+X at the main menu ends Hexcraft
  EXPECT_TRUE(e2e::exitsWithZero(t));
  EXPECT_FALSE(t.altScreen());
  const auto lastWord = t.output().rfind("\x1b[?1036");
  ASSERT_NE(lastWord, std::string::npos);
  EXPECT_EQ(t.output().substr(lastWord, 8), "\x1b[?1036l") << "xterm is left sending Alt as Esc";
  EXPECT_EQ(folder.data(), folder.original());
}

// Under LANG=C the terminal sends Alt+E as the one byte 0xE5, which the locale has no character
// for: it is Alt+E still, and the keys after it arrive (the byte does not stall the input); the
// same key in UTF-8, as a multiplexer hands it on, is Alt+E too.
TEST(HexEditorE2e, EightBitAltBytesUnderLangC) {
  EditFolder folder;
  ASSERT_FALSE(folder.path().empty());
  Terminal::Options options = in(folder);
  options.env = {{"LANG", "C"}, {"LC_ALL", "C"}, {"LC_CTYPE", "C"}};
  Terminal t({e2e::programPath("hexcraft")}, options);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send("\xe5");  // Alt+E
  ASSERT_TRUE(t.waitFor("Open File")) << t.screenText();
  t.settle(30ms);
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitForGone("Open File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();
  t.settle(30ms);
  // tmux speaks UTF-8 to its panes whatever their locale: the same Alt+E arrives as C3 A5, which
  // is one character, not Alt+C (View Compressed File) and a stray byte typed into its name box.
  t.send("\xc3\xa5");
  ASSERT_TRUE(t.waitFor("Open File")) << t.screenText();
  t.settle(50ms);
  EXPECT_FALSE(t.contains("Open Compressed File")) << t.screenText();
  EXPECT_TRUE(t.contains("*.*")) << t.screenText();  // nothing typed over the pattern
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitForGone("Open File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();
  t.settle(30ms);
  // A lead byte followed at once by a byte that does not continue it stays the 8-bit Alt+Shift+E,
  // and the byte after it is the next key, typed into the name box.
  t.send("\xc5x");
  ASSERT_TRUE(t.waitFor("Open File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("\u2502x   ")) << t.screenText();
  EXPECT_FALSE(t.contains("*.*")) << t.screenText();
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitForGone("Open File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();
  t.settle(30ms);
  // Two 8-bit Alt keys at once, a lead byte and a byte of 0xC0 or more (which continues no
  // character): Alt+Shift+Z, which the menu has no use for, then Alt+E.
  t.send("\xda\xe5");
  ASSERT_TRUE(t.waitFor("Open File")) << t.screenText();
  t.settle(50ms);
  EXPECT_TRUE(t.contains("*.*")) << t.screenText();
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitForGone("Open File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();
  t.settle(30ms);
  // In ASCII mode "\u00e9" in UTF-8 types the one code page 437 byte of that letter, 0x82.
  t.send(keys::alt('e'));
  ASSERT_TRUE(e2e::pickFile(t, "Open File", "DATA.BIN"));
  ASSERT_TRUE(t.waitFor("<00>01 02 03")) << t.screenText();
  t.settle(50ms);
  t.send(keys::alt('a'));
  t.settle(50ms);
  t.send("\xc3\xa9");
  ASSERT_TRUE(t.waitFor(" 82<01>02 03")) << t.screenText();
  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitFor("Save Block?")) << t.screenText();
  t.settle(30ms);
  t.type("n");
  ASSERT_TRUE(t.waitForGone("First Byte:")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();
  t.settle(30ms);
  EXPECT_EQ(folder.data(), folder.original());
  t.send("\xf8");  // Alt+X
  EXPECT_TRUE(e2e::exitsWithZero(t));
}

TEST(HexEditorE2e, ExitWithAChangedPageAndCancelKeepsTheEditor) {
  EditFolder folder;
  ASSERT_FALSE(folder.path().empty());
  Terminal t({e2e::programPath("hexcraft")}, in(folder));
  ASSERT_NO_FATAL_FAILURE(openEditor(t));

  t.type("ff");
  ASSERT_TRUE(t.waitFor(" FF<01>")) << t.screenText();
  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitFor("Save Block?")) << t.screenText();
  t.settle(30ms);
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitForGone("Save Block?")) << t.screenText();
  t.settle(50ms);
  EXPECT_TRUE(t.contains("First Byte: 1")) << t.screenText();
  EXPECT_TRUE(t.contains(" FF<01>")) << t.screenText();
  EXPECT_EQ(folder.data(), folder.original());

  // File > Exit (Ctrl+F4) asks too; cancelling every question it raises keeps the editor.
  t.send(keys::CtrlF4);
  ASSERT_TRUE(t.waitFor("Save Block?")) << t.screenText();
  for (int box = 0; box < 5; ++box) {
    t.settle(50ms);
    const std::string before = t.screenText();
    if (t.contains("Save Block?")) {
      t.send(keys::Esc);
    } else if (t.contains("must be the last form to be unloaded!")) {
      t.send(keys::Enter);
    } else {
      break;
    }
    // The box answers (a bare Esc is taken once its wait for an Alt letter is over).
    ASSERT_TRUE(t.waitFor([&before](const Terminal& s) { return s.screenText() != before; })) << t.screenText();
  }
  EXPECT_TRUE(t.running());
  EXPECT_TRUE(t.contains("First Byte: 1") && t.contains(" FF<01>")) << t.screenText();
  EXPECT_EQ(folder.data(), folder.original());

  // Asked again on the next Exit; No leaves the file as it was and closes the editor.
  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitFor("Save Block?")) << t.screenText();
  t.settle(30ms);
  t.type("n");
  ASSERT_TRUE(t.waitForGone("First Byte:")) << t.screenText();
  EXPECT_EQ(folder.data(), folder.original());
}

TEST(HexEditorE2e, AFileThatCannotBeOpenedIsReportedAndHexcraftGoesOn) {
  EditFolder folder;
  ASSERT_FALSE(folder.path().empty());
  Terminal t({e2e::programPath("hexcraft")}, in(folder));
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('e'));
  ASSERT_TRUE(t.waitFor("DATA.BIN")) << t.screenText();
  // The dialog has listed DATA.BIN; it becomes a directory before it is picked.
  fs::remove(fs::path(folder.path()) / "DATA.BIN");
  fs::create_directory(fs::path(folder.path()) / "DATA.BIN");
  t.settle(30ms);
  t.type("DATA.BIN");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor([](const Terminal& s) {
    return s.contains("Hexcraft v1.20 Error!") && s.contains("Error #75, Path/File access error");
  })) << t.screenText();
  t.settle(30ms);
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("Hexcraft v1.20 Error!")) << t.screenText();
  EXPECT_TRUE(t.waitFor("Leave Hexcraft v1.20")) << t.screenText();  // the main menu, restored
  t.settle(50ms);
  EXPECT_TRUE(t.running());
  EXPECT_FALSE(t.contains("First Byte:")) << t.screenText();
}

}  // namespace
