// Save As through frmEditFile in a whole Hexcraft run: the box, the status window, the copy on
// the disk and editing going on in it; names that change nothing; failures that keep editing
// in the original file with its typed changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "editor_run.h"
#include "file_size_limit.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using testing::EditorRun;

// Plays whole editor runs from queued steps: then() names the next window expected and what to do
// in it, and editFile() starts the run in which those steps are carried out. As the expectations
// sit inside the steps, a flag set there and tested after the run proves that the step was
// reached. The fixture supplies a 1000-byte SRC.BIN. A typed byte stays in the editor's page until
// it is saved, so editor state and files on the disk are compared separately.
std::string bytes(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26);
  return data;
}

class SaveAsScenario : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    original = bytes(1000);
    makeFile("SRC.BIN", original);
    // The editor is opened with the DOS spelling of the path; host() gives the spelling used to
    // look at the same file from outside.
    src = platform::dosPathOf(host("SRC.BIN"));
  }
  std::string original, src;
};

TEST_F(SaveAsScenario, CopiesUnderTheNewNameAndEditingGoesOnInTheCopy) {
  EditorRun run;
  bool asked = false, checked = false;
  run.then("frmEditFile", [&] {
    run.display.inner.type("41");  // byte 1 becomes "A", in the page only
    run.altKey('V');
  });
  run.then("InputBox", [&] {
    asked = true;
    EXPECT_EQ(run.activeCaption(), "Enter New File Name");
    EXPECT_TRUE(run.shows("Save As?"));
    EXPECT_TRUE(run.shows(src)) << "the path is the default text";
    // The blanks and small letters are deliberate: the checks below want "NEW.BIN", so the answer
    // has to be trimmed and put in capitals.
    run.answer("  new.bin ");
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.editPath, "NEW.BIN");
    EXPECT_EQ(e.lblName.caption(), "NEW.BIN");
    EXPECT_EQ(e.lblSize.caption(), "1,000");
    // The change went into the copy, so the page no longer counts as unsaved.
    EXPECT_FALSE(e.state.blockChanged);
    EXPECT_EQ(e.state.pageStart, 1);
    EXPECT_FALSE(run.app.extra().loaded());
    EXPECT_EQ(run.display.statusTexts, std::vector<std::string>{"Building New File..."});
    EXPECT_EQ(readFile(host("SRC.BIN")), original);
    // The typed "A" is in the copy although it was never saved to the original, which still starts
    // with "a".
    EXPECT_EQ(readFile(host("NEW.BIN")), "A" + original.substr(1));
    // A save now goes to the copy (the cursor moved on to byte 2 after the first byte).
    run.display.inner.type("42");
    run.altKey('S');
  });
  run.thenExit();
  EXPECT_EQ(run.editFile(src), 0);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(checked);
  // The second save must leave the original alone too; if editPath had changed only on the screen,
  // "AB" would turn up here.
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  EXPECT_EQ(readFile(host("NEW.BIN")), "AB" + original.substr(2));
}

TEST_F(SaveAsScenario, TheSameNameAnEmptyAnswerOrCancelChangeNothing) {
  std::string lower = src;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Two answers, each in a run of its own: the file's own path in small letters with blanks around
  // it, and blanks alone.
  for (const std::string& typed : {"  " + lower + " ", std::string("   ")}) {
    EditorRun run;
    bool checked = false;
    run.then("frmEditFile", [&] {
      run.display.inner.type("41");
      run.altKey('V');
    });
    run.then("InputBox", [&] { run.answer(typed); });
    // The first box closed without a message, so the editor is the next window; Save As is opened
    // again to try Cancel in the same run.
    run.then("frmEditFile", [&] { run.altKey('V'); });
    run.then("InputBox", [&] { run.escape(); });
    run.then("frmEditFile", [&] {
      checked = true;
      EXPECT_EQ(run.editor().state.editPath, src);
      EXPECT_TRUE(run.editor().state.blockChanged);
      // No status text after both attempts means that no copy was ever begun.
      EXPECT_TRUE(run.display.statusTexts.empty());
      run.altKey('X');
    });
    // The byte typed at the start is still unsaved, so leaving asks about it; N drops it, and the
    // file must then equal the original.
    run.then("MsgBox", [&] { run.display.inner.type("N"); });
    EXPECT_EQ(run.editFile(src), 0);
    EXPECT_TRUE(checked) << typed;
    EXPECT_EQ(readFile(host("SRC.BIN")), original);
    // SRC.BIN is the one entry allowed, so a stray target or temporary file fails the test.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1) << typed;
  }
}

// One refused answer. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct FailingTarget {
  const char* name;
  const char* typed;
  const char* message;
};

class SaveAsFailure : public SaveAsScenario, public ::testing::WithParamInterface<FailingTarget> {};

TEST_P(SaveAsFailure, IsReportedAndEditingGoesOnInTheOriginal) {
  // Both directories are made for every case, even where the answer does not use them, so that the
  // count of three entries at the end holds for all.
  fs::create_directory(host("ADIR"));
  fs::create_directory(host("SUB"));
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmEditFile", [&] {
    run.display.inner.type("41");
    run.altKey('V');
  });
  run.then("InputBox", [&] { run.answer(GetParam().typed); });
  run.then("MsgBox", [&] {
    reported = true;
    EXPECT_EQ(run.activeCaption(), "Hexcraft v1.20 Error!");
    EXPECT_TRUE(run.shows(GetParam().message));
    run.enter();
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.editPath, src);
    EXPECT_EQ(e.lblName.caption(), src);
    EXPECT_TRUE(e.state.blockChanged) << "the typed change is still there to be saved";
    EXPECT_EQ(e.state.pageBytes[0], 0x41);
    EXPECT_FALSE(run.app.extra().loaded());
    // Saving after the failure shows that the editor can still write to the original and has not
    // been left pointing at the refused target.
    run.altKey('S');
  });
  run.thenExit();
  EXPECT_EQ(run.editFile(src), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("SRC.BIN")), "A" + original.substr(1));
  // A copy put inside the directory instead of being refused would show here.
  EXPECT_TRUE(fs::is_empty(host("ADIR")));
  EXPECT_TRUE(fs::is_empty(host("SUB")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

// The last path leads to SRC.BIN but differs from it as text, so it is not passed over silently
// like the same name typed again; it must end in error 55.
INSTANTIATE_TEST_SUITE_P(
    Targets, SaveAsFailure,
    ::testing::Values(FailingTarget{"MissingDirectory", "NOSUCH\\NEW.BIN", "Error #76, Path not found"},
                      FailingTarget{"ADirectory", "ADIR", "Error #75, Path/File access error"},
                      FailingTarget{"TheFileItselfByAnotherPath", "SUB\\..\\SRC.BIN", "Error #55, File already open"}),
    [](const auto& param) { return std::string(param.param.name); });

// Under a file-size limit (ulimit -f) that the copy would pass, Save As is refused with error 61
// before the target is touched, whether the target is new, an existing file or one with two names; the
// editor, run in a child that ignores SIGXFSZ as Hexcraft does, goes on in the original.
class SaveAsUnderFileSizeLimit : public SaveAsScenario, public ::testing::WithParamInterface<const char*> {};

TEST_P(SaveAsUnderFileSizeLimit, IsRefusedAsDiskFullAndTheTargetKept) {
  const std::string kind = GetParam();
  if (kind != "New") makeFile("NEW.BIN", "the old target");
  if (kind == "InPlace") fs::create_hard_link(host("NEW.BIN"), host("OTHER.BIN"));
  const int result = kestrel_test::inChild([&] {
    kestrel_test::FileSizeLimit limit(500);
    EditorRun run;
    bool reported = false, checked = false;
    run.then("frmEditFile", [&] {
      run.display.inner.type("41");
      run.altKey('V');
    });
    run.then("InputBox", [&] { run.answer("NEW.BIN"); });
    run.then("MsgBox", [&] {
      reported = true;
      EXPECT_EQ(run.activeCaption(), "Hexcraft v1.20 Error!");
      EXPECT_TRUE(run.shows("Error #61, Disk full"));
      run.enter();
    });
    run.then("frmEditFile", [&] {
      checked = true;
      EXPECT_EQ(run.editor().state.editPath, src);
      EXPECT_TRUE(run.editor().state.blockChanged);
      EXPECT_FALSE(run.app.extra().loaded());
      run.altKey('X');
    });
    run.then("MsgBox", [&] { run.display.inner.type("N"); });
    EXPECT_EQ(run.editFile(src), 0);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(checked);
    return kestrel_test::childResult();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  if (kind == "New") {
    EXPECT_EQ(names, std::vector<std::string>{"SRC.BIN"});
  } else {
    EXPECT_EQ(readFile(host("NEW.BIN")), "the old target");
    EXPECT_EQ(names.size(), kind == "InPlace" ? 3u : 2u);
  }
}
INSTANTIATE_TEST_SUITE_P(Targets, SaveAsUnderFileSizeLimit, ::testing::Values("New", "Existing", "InPlace"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace hexcraft
