// Text Search through frmEditFile in a whole Hexcraft run: the box and its default, the status
// window, the page that starts at the match with the cursor on it, the wrap-around, no match,
// an empty answer, Cancel in "Save Block?" and an answer of hexadecimal bytes.
#include <gtest/gtest.h>

#include <string>

#include "editor_run.h"

namespace hexcraft {
namespace {

using testing::EditorRun;

// Searches a file of 1000 dots with a single "ABC" in it, through the windows a user would see.
// Queued steps press the keys and answer the boxes in the order in which the windows must appear,
// so a missing or extra box upsets the run. The steps share one editor, whose page start, unsaved
// change and last search text carry over from one search to the next.
class TextSearchScenario : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    content.assign(1000, '.');
    // Offset 299 is byte 300 in the editor's count from 1.
    content.replace(299, 3, "ABC");
    makeFile("DATA.BIN", content);
    path = platform::dosPathOf(host("DATA.BIN"));
  }
  std::string content, path;
};

TEST_F(TextSearchScenario, ShowsThePageThatStartsAtTheMatchAndWrapsAroundToItAgain) {
  EditorRun run;
  int searches = 0;
  run.then("frmEditFile", [&] { run.altKey('T'); });
  run.then("InputBox", [&] {
    EXPECT_EQ(run.activeCaption(), "Text Search");
    EXPECT_TRUE(run.shows("Search For What String?"));
    // Small letters find "ABC", as typed text is searched without regard to case.
    run.answer("abc");
  });
  run.then("frmEditFile", [&] {
    ++searches;
    FrmEditFile& e = run.editor();
    // The page begins at the match itself and not at a multiple of the page size.
    EXPECT_EQ(e.state.pageStart, 300);
    EXPECT_EQ(e.lblByte.caption(), "300");
    EXPECT_EQ(e.state.cursorRow, 0);
    EXPECT_EQ(e.state.cursorCol, 0);
    EXPECT_TRUE(run.shows("<41>42 43 2E")) << "the cursor marks the match's first byte";
    EXPECT_FALSE(run.app.extra().loaded());
    // Wide enough for four digits; later texts show in the same width.
    EXPECT_EQ(run.display.statusTexts, (std::vector<std::string>{"Searching... Byte     ", "Searching... Byte 4   "}));
    // Cleared so that the next check sees the texts of the second search alone.
    run.display.statusTexts.clear();
    run.altKey('T');
  });
  run.then("InputBox", [&] {
    EXPECT_TRUE(run.shows("abc")) << "the last text is the default";
    run.enter();
  });
  run.then("frmEditFile", [&] {
    ++searches;
    EXPECT_EQ(run.editor().state.pageStart, 300) << "the only match, found again from the start";
    // The search goes on from 300 + 3 = 303, meets no match up to the end and starts again from
    // byte 1.
    EXPECT_EQ(run.display.statusTexts,
              (std::vector<std::string>{"Searching... Byte     ", "Searching... Byte 303 ", "Searching... Byte 1   "}));
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_EQ(searches, 2);
}

TEST_F(TextSearchScenario, NoMatchKeepsThePageAndItsChanges) {
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmEditFile", [&] {
    // The typed byte leaves the page changed, and that is what brings up the "Save Block?"
    // question before the search.
    run.display.inner.type("58");
    run.altKey('T');
  });
  run.then("MsgBox", [&] { run.display.inner.type("N"); });  // "Save Block?" No
  run.then("InputBox", [&] { run.answer("xyz"); });
  run.then("MsgBox", [&] {
    reported = true;
    EXPECT_EQ(run.activeCaption(), "Text Search");
    EXPECT_TRUE(run.shows("No Match Found!"));
    run.enter();
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.pageStart, 1);
    // Answering No does not throw the change away at once: with no match no other page is loaded,
    // so the typed byte is still there.
    EXPECT_TRUE(e.state.blockChanged);
    EXPECT_EQ(e.state.pageBytes[0], 0x58);
    // The text is remembered even though it was not found.
    EXPECT_EQ(e.state.lastSearchText, "xyz");
    EXPECT_FALSE(run.app.extra().loaded());
    run.altKey('X');
  });
  // The change is still unsaved, so leaving asks a second time.
  run.then("MsgBox", [&] { run.display.inner.type("N"); });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), content);
}

TEST_F(TextSearchScenario, AnAnswerOfHexPairsSearchesForExactlyThoseBytes) {
  EditorRun run;
  bool found = false, reported = false;
  run.then("frmEditFile", [&] { run.altKey('T'); });
  run.then("InputBox", [&] { run.answer("&H41 42 43"); });
  run.then("frmEditFile", [&] {
    found = true;
    EXPECT_EQ(run.editor().state.pageStart, 300);
    // The answer is kept as it was typed and not as the three bytes it stands for, so it can be
    // offered again in the same form.
    EXPECT_EQ(run.editor().state.lastSearchText, "&H41 42 43");
    // Byte 4 is page start 1 plus 3: the step is the number of bytes searched for, not the 10
    // characters typed.
    EXPECT_EQ(run.display.statusTexts, (std::vector<std::string>{"Searching... Byte     ", "Searching... Byte 4   "}));
    run.altKey('T');
  });
  run.then("InputBox", [&] { run.answer("&H61 62 63"); });  // "abc": bytes do not fold
  run.then("MsgBox", [&] {
    reported = true;
    EXPECT_TRUE(run.shows("No Match Found!"));
    run.enter();
  });
  run.then("frmEditFile", [&] {
    // A search without a match leaves the page where the earlier one had put it.
    EXPECT_EQ(run.editor().state.pageStart, 300);
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(found);
  EXPECT_TRUE(reported);
}

TEST_F(TextSearchScenario, AnEmptyAnswerOrCancelInSaveBlockSearchesNothing) {
  EditorRun run;
  bool checked = false;
  run.then("frmEditFile", [&] {
    // An earlier text is planted so that the check after Escape can tell an emptied text from one
    // that was never set.
    run.editor().state.lastSearchText = "abc";
    run.altKey('T');
  });
  run.then("InputBox", [&] { run.escape(); });
  run.then("frmEditFile", [&] {
    EXPECT_EQ(run.editor().state.lastSearchText, "");
    EXPECT_EQ(run.editor().state.pageStart, 1);
    EXPECT_FALSE(run.app.extra().loaded());
    run.display.inner.type("58");
    run.altKey('T');
  });
  run.then("MsgBox", [&] { run.escape(); });  // "Save Block?" Cancel: no box follows
  run.then("frmEditFile", [&] {
    checked = true;
    EXPECT_TRUE(run.editor().state.blockChanged);
    EXPECT_EQ(run.editor().state.pageStart, 1);
    // Nothing clears the list in this run, so it covers both attempts: neither got as far as the
    // status window.
    EXPECT_TRUE(run.display.statusTexts.empty());
    run.altKey('X');
  });
  run.then("MsgBox", [&] { run.display.inner.type("N"); });
  EXPECT_EQ(run.editFile(path), 0);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace hexcraft
