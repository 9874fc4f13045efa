// The hex editor's Text Search and Save As in a real terminal: main menu -> Edit File -> a file
// picked in the dialog -> a search that moves the page to the match -> a typed byte -> Save As
// under a new name, and both files checked on the disk afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;

TEST(HexEditorCommandsE2e, SearchMovesThePageAndSaveAsWritesTheCopy) {
  const e2e::ScratchFolder folder("editor-e2e");
  ASSERT_FALSE(folder.path().empty());
  std::string data(5000, '.');
  data.replace(3000, 6, "NEEDLE");
  folder.write("DATA.BIN", data);

  Terminal t({e2e::programPath("hexcraft")}, e2e::startedIn(folder.path()));
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('e'));
  ASSERT_TRUE(e2e::pickFile(t, "Open File", "DATA.BIN"));
  ASSERT_TRUE(t.waitFor("First Byte:")) << t.screenText();
  ASSERT_TRUE(t.waitFor("5,000")) << t.screenText();
  t.settle(50ms);

  t.send(keys::alt('t'));
  ASSERT_TRUE(t.waitFor("Search For What String?")) << t.screenText();
  t.settle(30ms);
  t.type("needle");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("<4E>45 45 44 4C 45 2E")) << "the page starts at the match\n" << t.screenText();
  EXPECT_TRUE(t.contains("First Byte: 3,001")) << t.screenText();
  t.settle(50ms);

  // "A" over the match's first byte, then Save As with the typed name over the selected path.
  t.type("41");
  ASSERT_TRUE(t.waitFor("41<45>45 44 4C 45")) << "the cursor moved on\n" << t.screenText();
  t.send(keys::alt('v'));
  ASSERT_TRUE(t.waitFor("Save As?")) << t.screenText();
  ASSERT_TRUE(t.waitFor("Enter New File Name")) << t.screenText();
  t.settle(30ms);
  t.type("copy.bin");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("File Name: COPY.BIN")) << t.screenText();
  t.settle(50ms);

  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitForGone("First Byte:")) << t.screenText();
  ASSERT_TRUE(e2e::exitAtHexcraftMainMenu(t));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_FALSE(status->signaled);
  EXPECT_EQ(status->code, 0);

  EXPECT_EQ(folder.read("DATA.BIN"), data) << "the original keeps what was last saved";
  std::string copy = data;
  copy[3000] = 'A';
  EXPECT_EQ(folder.read("COPY.BIN"), copy);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2)
      << "no scratch file is left";
}

}  // namespace
