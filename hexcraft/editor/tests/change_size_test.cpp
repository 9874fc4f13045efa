// Change Size through frmEditFile in a whole Hexcraft run: the box, expanding with zero bytes
// and the status texts, cutting with the page and cursor moved inside the file, answers that
// change nothing, a size past 2 GiB, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "child_process.h"
#include "editor_run.h"
#include "file_size_limit.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using kestrel_test::FileSizeLimit;
using testing::EditorRun;

class ChangeSizeScenario : public kestrel_test::TempDirTest {
 protected:
  void useFile(std::size_t size) {
    original.assign(size, '\0');
    for (std::size_t i = 0; i < size; ++i) original[i] = static_cast<char>('a' + i % 26);
    makeFile("DATA.BIN", original);
    path = platform::dosPathOf(host("DATA.BIN"));
  }
  // Queues Change Size answered with `typed`, after `before` ran in the editor.
  void changeSize(
      EditorRun& run, const std::string& typed, std::function<void()> before = [] {}) {
    run.then("frmEditFile", [&run, before] {
      before();
      run.altKey('C');
    });
    run.then("InputBox", [&run, typed] { run.answer(typed); });
  }
  // Queues OK for the error box that follows, once its caption and message are checked; notes
  // in `reported` that it came.
  static void answerErrorBox(EditorRun& run, std::string caption, std::string message, bool& reported) {
    run.then("MsgBox", [&run, caption, message, &reported] {
      reported = true;
      EXPECT_EQ(run.activeCaption(), caption);
      EXPECT_TRUE(run.shows(message)) << message;
      run.enter();
    });
  }
  std::string original, path;
};

TEST_F(ChangeSizeScenario, ExpandsWithZeroBytes) {
  useFile(100);
  EditorRun run;
  bool asked = false, checked = false;
  run.then("frmEditFile", [&] { run.altKey('C'); });
  run.then("InputBox", [&] {
    asked = true;
    EXPECT_EQ(run.activeCaption(), "Jump");
    EXPECT_TRUE(run.shows("Change To What Size (currently 100)?"));
    run.answer("150");  // replaces the selected default "100"
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.fileSize, 150);
    EXPECT_EQ(e.lblSize.caption(), "150");
    EXPECT_FALSE(run.app.extra().loaded());
    // The window is as wide as the first text, so the last one loses its trailing blank.
    EXPECT_EQ(run.display.statusTexts,
              (std::vector<std::string>{"Expanding File... 0% Complete  ", "Expanding File... 100% Complete"}));
    EXPECT_TRUE(e.pctHex.hasFocus());
    // The page shows the new bytes: row 6 holds bytes 97 to 112.
    EXPECT_TRUE(run.shows("73 74 75 76 00 00 00 00 00 00 00 00 00 00 00 00"));
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), original + std::string(50, '\0'));
}

// Another program makes the file longer, before Change Size or while its prompt is open: the
// prompt tells the length the file has, and an expand to a size below the length the file has
// grown to cuts nothing.
TEST_F(ChangeSizeScenario, FollowsALengthAnotherProgramGrewTheFileTo) {
  const std::string grown(200, 'G');
  const struct {
    const char* what;
    bool duringPrompt;
    const char* shown;  // the prompt's length
    const char* typed;
    std::size_t zeros;  // zero bytes after the grown file
  } cases[] = {
      {"grown before", false, "Change To What Size (currently 300)?", "400", 100},
      {"grown while asked", true, "Change To What Size (currently 100)?", "150", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    useFile(100);
    const auto grow = [&] {
      std::ofstream out(host("DATA.BIN"), std::ios::binary | std::ios::app);
      out << grown;
    };
    EditorRun run;
    bool asked = false, checked = false;
    run.then("frmEditFile", [&] {
      if (!c.duringPrompt) grow();
      run.altKey('C');
    });
    run.then("InputBox", [&] {
      asked = true;
      EXPECT_TRUE(run.shows(c.shown));
      if (c.duringPrompt) grow();
      run.answer(c.typed);
    });
    run.then("frmEditFile", [&] {
      checked = true;
      const int64_t size = 300 + static_cast<int64_t>(c.zeros);
      EXPECT_EQ(run.editor().state.fileSize, size);
      EXPECT_EQ(run.editor().lblSize.caption(), std::to_string(size));
      run.altKey('X');
    });
    EXPECT_EQ(run.editFile(path), 0);
    EXPECT_TRUE(asked && checked);
    EXPECT_EQ(readFile(host("DATA.BIN")), original + grown + std::string(c.zeros, '\0'));
  }
}

// The edited file removed by another program: Change Size reports 53 before it asks, and makes
// no file of the name.
TEST_F(ChangeSizeScenario, AFileRemovedByAnotherProgramIsReportedAndNotMadeAgain) {
  useFile(100);
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmEditFile", [&] {
    fs::remove(host("DATA.BIN"));
    run.altKey('C');
  });
  answerErrorBox(run, "Error Reported!", "Error #53, File not found", reported);
  run.then("frmEditFile", [&] {
    checked = true;
    EXPECT_EQ(run.editor().state.fileSize, 100);
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(reported && checked);
  EXPECT_FALSE(fs::exists(host("DATA.BIN")));
}

// Removed while the prompt is open: the answer is reported with 53 and changes nothing, neither
// the file held nor the length shown, and no file of the name is made.
TEST_F(ChangeSizeScenario, AFileRemovedWhileTheSizeIsAskedIsReportedAndLeftAlone) {
  useFile(100);
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmEditFile", [&] { run.altKey('C'); });
  run.then("InputBox", [&] {
    fs::remove(host("DATA.BIN"));
    run.answer("50");
  });
  answerErrorBox(run, "Error Reported!", "Error #53, File not found", reported);
  run.then("frmEditFile", [&] {
    checked = true;
    EXPECT_EQ(run.editor().state.fileSize, 100);
    EXPECT_EQ(run.editor().state.editFile.length(), 100);
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(reported && checked);
  EXPECT_FALSE(fs::exists(host("DATA.BIN")));
}

struct CutCase {
  const char* name;
  int64_t pageStart;
  int cursorRow;
  int64_t newSize;
  int64_t pageAfter;
  int cursorRowAfter;
};

class ChangeSizeCut : public ChangeSizeScenario, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ChangeSizeCut, CutsTheFileAndKeepsThePageInsideIt) {
  const CutCase& c = GetParam();
  useFile(1000);
  EditorRun run;
  bool checked = false;
  changeSize(run, std::to_string(c.newSize), [&] {
    run.editor().state.pageStart = c.pageStart;
    run.editor().state.cursorRow = c.cursorRow;
    run.editor().state.cursorCol = 0;
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.fileSize, c.newSize);
    EXPECT_EQ(e.state.pageStart, c.pageAfter);
    EXPECT_EQ(e.state.cursorRow, c.cursorRowAfter);
    EXPECT_EQ(e.lblSize.caption(), std::to_string(c.newSize));
    EXPECT_EQ(e.lblByte.caption(), std::to_string(c.pageAfter));
    EXPECT_TRUE(run.display.statusTexts.empty());
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), original.substr(0, static_cast<std::size_t>(c.newSize)));
}

INSTANTIATE_TEST_SUITE_P(Cuts, ChangeSizeCut,
                         ::testing::Values(CutCase{"PageMovesBackCursorStays", 961, 14, 500, 260, 14},
                                           CutCase{"PageMovesToTheStart", 961, 14, 240, 1, 14},
                                           CutCase{"CursorPastTheEndGoesHome", 500, 10, 100, 1, 0},
                                           CutCase{"PageInsideStays", 101, 2, 900, 101, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

// Answers that name no positive size change nothing in the file, but the page is read again:
// a typed change that was not saved is gone.
TEST_F(ChangeSizeScenario, AnswersThatAreNoPositiveNumberChangeNothing) {
  useFile(300);
  for (const char* typed : {"0", "-5", "abc", "", "100"}) {
    EditorRun run;
    bool checked = false;
    const bool cancel = std::string(typed).empty();
    run.then("frmEditFile", [&] {
      run.display.inner.type("41");
      run.altKey('C');
    });
    run.then("MsgBox", [&] { run.display.inner.type("N"); });  // "Save Block?" No
    run.then("InputBox", [&] {
      if (cancel) run.escape();
      else run.answer(typed == std::string("100") ? "300" : typed);  // the current size
    });
    run.then("frmEditFile", [&] {
      checked = true;
      FrmEditFile& e = run.editor();
      EXPECT_EQ(e.state.fileSize, 300);
      EXPECT_FALSE(e.state.blockChanged);
      EXPECT_EQ(e.state.pageBytes[0], 'a') << "the page was read again";
      EXPECT_EQ(e.lblSize.caption(), "300");
      run.altKey('X');
    });
    EXPECT_EQ(run.editFile(path), 0);
    EXPECT_TRUE(checked) << typed;
    EXPECT_EQ(readFile(host("DATA.BIN")), original) << typed;
  }
}

TEST_F(ChangeSizeScenario, ASizePastTwoGibibytesIsAHoleAndCutsBack) {
  useFile(1000);
  EditorRun run;
  bool grown = false;
  changeSize(run, "3000000000");
  run.then("frmEditFile", [&] {
    grown = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.fileSize, 3000000000);
    EXPECT_EQ(e.lblSize.caption(), "3,000,000,000");
    EXPECT_EQ(fs::file_size(host("DATA.BIN")), 3000000000u);
    struct stat st {};
    ASSERT_EQ(::stat(host("DATA.BIN").c_str(), &st), 0);
    EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the new bytes take no disk space";
    // The last page of the file is reached at its 64-bit position and shows zero bytes.
    e.state.pageStart = 2999999761;
    e.ShowPage();
    EXPECT_EQ(e.lblByte.caption(), "2,999,999,761");
    EXPECT_EQ(e.state.pageBytes[239], 0);
  });
  changeSize(run, "10");
  run.then("frmEditFile", [&] {
    EXPECT_EQ(run.editor().state.fileSize, 10);
    EXPECT_EQ(run.editor().state.pageStart, 1);
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(grown);
  EXPECT_EQ(readFile(host("DATA.BIN")), original.substr(0, 10));
}

// Under a file-size limit (ulimit -f) the expansion fails with EFBIG; the editor, run in a child
// that ignores SIGXFSZ as Hexcraft does, reports it and keeps the file as it was.
TEST_F(ChangeSizeScenario, ASizeTheFileSizeLimitCannotHoldIsReportedAndTheFileKept) {
  useFile(100);
  const int result = kestrel_test::inChild([&] {
    FileSizeLimit limit(1000000);
    EditorRun run;
    bool reported = false, checked = false;
    changeSize(run, "2000000");
    answerErrorBox(run, "Hexcraft", "Error expanding file.", reported);
    run.then("frmEditFile", [&] {
      checked = true;
      FrmEditFile& e = run.editor();
      EXPECT_EQ(e.state.fileSize, 100) << "the editor goes by the length the file has";
      EXPECT_EQ(e.lblSize.caption(), "100");
      EXPECT_FALSE(run.app.extra().loaded());
      run.altKey('X');
    });
    EXPECT_EQ(run.editFile(path), 0);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(checked);
    return kestrel_test::childResult();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(host("DATA.BIN")), original);
}

TEST_F(ChangeSizeScenario, ANumberNoFileCanHoldEndsInTheErrorRecovery) {
  useFile(100);
  EditorRun run;
  bool reported = false, checked = false;
  changeSize(run, "1e30");
  answerErrorBox(run, "Error Reported!", "Error #6, Overflow", reported);
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.fileSize, 100);
    EXPECT_EQ(e.lblSize.caption(), "100");
    EXPECT_TRUE(e.state.editFile.isOpen()) << "the file was opened again";
    EXPECT_FALSE(run.app.extra().loaded());
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), original);
}

}  // namespace
}  // namespace hexcraft
