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
    if (t.contains("Save Block?")) {
      t.send(keys::Esc);
    } else if (t.contains("must be the last form to be unloaded!")) {
      t.send(keys::Enter);
    } else {
      break;
    }
    t.settle(50ms);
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
