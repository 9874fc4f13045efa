// The forms where a long text meets the 80 x 25 screen, in a real terminal: a box titled with a
// deep path stays on the screen, a deep folder's path shows where it leads, and a terminal
// without an alternate screen gets its plain screen back.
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

TEST(FormsFitE2e, MissingToolBoxOfADeepFolderKeepsToTheScreen) {
  // The Control Center's own folder is deep, so the box's title (the tool's path) is longer
  // than the screen is wide.
  const e2e::ScratchFolder folder("kestrel-fit-e2e");
  ASSERT_FALSE(folder.path().empty());
  const fs::path bin = folder.path() / "A-RATHER-LONG-FOLDER-NAME" / "ANOTHER-LONG-FOLDER-NAME" / "BIN";
  fs::create_directories(bin);
  fs::copy_file(e2e::programPath("kestrel"), bin / "kestrel");
  fs::permissions(bin / "kestrel", fs::perms::owner_all);
  // It finds its libraries beside itself, as installed.
  for (const char* library : {"libkestrun.so.1", "libkestrun-platform.so.1"}) {
    fs::copy_file(e2e::programPath(library), bin / library);
  }

  Terminal t({(bin / "kestrel").string()}, e2e::startedIn(folder.path()));
  ASSERT_TRUE(e2e::mainMenuShown(t, {"Edit Files in Hexadecimal", "Exit"}));
  t.send(keys::alt('p'));
  ASSERT_TRUE(t.waitFor("Pageview Command Line Options")) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Cannot Chain To Executable!")) << t.screenText();
  t.settle(30ms);
  const auto title = t.find("\\BIN\\PAGEVIEW Non-Existant!");
  ASSERT_TRUE(title.has_value()) << "the title keeps its end:\n" << t.screenText();
  const std::string titleRow = t.row(title->first);
  EXPECT_TRUE(titleRow.ends_with("\\ANOTHER-LONG-FOLDER-NAME\\BIN\\PAGEVIEW Non-Existant!")) << titleRow;
  EXPECT_NE(titleRow.find("C:\\...\\"), std::string::npos) << "the cut is marked: " << titleRow;
  // Both side borders are on the screen, on the row below the title.
  const std::string below = t.row(title->first + 1);
  EXPECT_EQ(t.cell(title->first + 1, 0).text, "│") << below;
  EXPECT_EQ(t.cell(title->first + 1, 79).text, "│") << below;
  const auto message = t.find("Cannot Chain To Executable!");
  EXPECT_GT(message->second, 0) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("Cannot Chain To Executable!")) << t.screenText();
  t.send(keys::CtrlF4);
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_TRUE(e2e::terminalGivenBack(t));
}

TEST(FormsFitE2e, DeepPathsShowTheirEndInTheDialogAndTheEditor) {
  const e2e::ScratchFolder folder("kestrel-deep-e2e");
  ASSERT_FALSE(folder.path().empty());
  const fs::path deep = folder.path() / "AAAAAAAAAA" / "BBBBBBBBBB" / "CCCCCCCCCC" / "DDDDDDDDDD";
  folder.write(deep.lexically_relative(folder.path()) / "data.bin", "0123456789");

  Terminal t({e2e::programPath("hexcraft")}, e2e::startedIn(deep));
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('e'));
  ASSERT_TRUE(t.waitFor("Open File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("C:\\...\\CCCCCCCCCC\\DDDDDDDDDD")) << "the path label shows the folder:\n" << t.screenText();
  ASSERT_TRUE(e2e::pickFile(t, "Open File", "DATA.BIN"));
  ASSERT_TRUE(t.waitFor("File Name:")) << t.screenText();
  ASSERT_TRUE(t.waitFor("C:\\...\\CCCCCCCCCC\\DDDDDDDDDD\\DATA.BIN")) << "the editor's label shows the file:\n"
                                                                      << t.screenText();
  t.send(keys::CtrlF4);
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_TRUE(e2e::terminalGivenBack(t));
}

// A terminal without an alternate screen (the Linux console): the forms screen is drawn over the
// plain one, and once it goes the plain screen's lines stand there again, then the last line.
TEST(FormsFitE2e, PlainScreenComesBackOnATerminalWithoutAnAlternateScreen) {
  Terminal::Options options;
  options.env = {{"TERM", "linux"}};
  Terminal t({e2e::programPath("hexcraft")}, options);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  EXPECT_FALSE(t.altScreen());
  EXPECT_NE(t.row(11).find("Edit File"), std::string::npos) << "the forms screen is on the plain one\n"
                                                            << t.screenText();
  t.send(keys::CtrlF4);
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_TRUE(e2e::terminalGivenBack(t));
  EXPECT_EQ(t.row(0), "Hexcraft v1.20 (Kestrel)               November 1, 1994") << t.screenText();
  EXPECT_EQ(t.row(1), "Copyright (C) 1994 Kestrel Software.  All rights reserved.");
  EXPECT_EQ(t.row(2), "");
  EXPECT_TRUE(t.row(3).starts_with("Hexcraft v1.20 (Kestrel) active for ")) << t.screenText();
  for (int r = 4; r < t.rows(); ++r)
    EXPECT_EQ(t.row(r), "") << "nothing of the forms screen is left\n" << t.screenText();
}

// The same for a tool the Control Center starts in its place: the Control Center's banner, then
// the tool's own output below it.
TEST(FormsFitE2e, ToolStartedByTheControlCenterWritesBelowItsBannerWithoutAnAlternateScreen) {
  Terminal::Options options;
  options.env = {{"TERM", "linux"}};
  Terminal t({e2e::programPath("kestrel")}, options);
  ASSERT_TRUE(e2e::mainMenuShown(t, {"Edit Files in Hexadecimal", "Exit"}));
  t.send(keys::alt('c'));
  ASSERT_TRUE(t.waitFor("Please Enter Command Line Options:")) << t.screenText();
  t.type("/?");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Syntax: CLOCKSET.EXE", 10s)) << t.screenText();
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_TRUE(e2e::terminalGivenBack(t));
  EXPECT_EQ(t.row(0), "Kestrel Control Center v1.20          November 1, 1994") << t.screenText();
  const auto clockset = t.find("Clockset v1.20 (Kestrel)");
  ASSERT_TRUE(clockset.has_value()) << t.screenText();
  EXPECT_EQ(clockset->first, 3) << "right below the banner\n" << t.screenText();
  EXPECT_FALSE(t.contains("Edit Files in Hexadecimal")) << "nothing of the forms screen is left\n" << t.screenText();
}

}  // namespace
