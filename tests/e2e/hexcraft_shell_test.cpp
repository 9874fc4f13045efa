// Hexcraft in a real terminal: the banner and the activity line on the normal screen, the main
// menu, the File menu by keys and mouse, a command shell and back, and the terminal given back
// after Ctrl+C.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;
using e2e::terminalGivenBack;

const std::string kBanner = "Hexcraft v1.20 (Kestrel)               November 1, 1994";
const std::string kNotice = "Copyright (C) 1994 Kestrel Software.  All rights reserved.";

std::string hexcraftPath() { return e2e::programPath("hexcraft"); }

TEST(HexcraftE2e, BannerMainMenuAndTheActivityLineOnTheNormalScreen) {
  const struct {
    const char* name;
    e2e::Key key;
  } ways[] = {{"Exit button (Alt+X)", keys::alt('x')}, {"File > Exit (Ctrl+F4)", keys::CtrlF4}};
  for (const auto& way : ways) {
    Terminal t({hexcraftPath()});
    ASSERT_TRUE(e2e::hexcraftMainMenuShown(t)) << way.name;
    EXPECT_TRUE(t.altScreen());
    EXPECT_EQ(t.row(0).find("Hexcraft v1.20 (Kestrel)"), 28u) << t.screenText();
    EXPECT_EQ(t.row(1), " File");
    EXPECT_NE(t.row(11).find("Edit File"), std::string::npos) << t.screenText();
    t.send(way.key);
    const auto status = t.waitExit(10s);
    ASSERT_TRUE(status) << way.name << "\n" << t.screenText();
    EXPECT_FALSE(status->signaled);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(terminalGivenBack(t)) << way.name;
    EXPECT_EQ(t.row(0), kBanner);
    EXPECT_EQ(t.row(1), kNotice);
    EXPECT_EQ(t.row(2), "");
    EXPECT_TRUE(t.row(3).starts_with("Hexcraft v1.20 (Kestrel) active for ")) << t.screenText();
    EXPECT_TRUE(t.row(3).ends_with(" seconds...") || t.row(3).ends_with(" second...")) << t.row(3);
    EXPECT_EQ(t.row(4), "");
  }
}

TEST(HexcraftE2e, AboutBoxFromTheMenuByKeysAndByMouse) {
  Terminal t({hexcraftPath()});
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));

  t.send(keys::F10);
  ASSERT_TRUE(t.waitFor("About")) << t.screenText();
  t.send(keys::ch('a'));
  ASSERT_TRUE(t.waitFor(kNotice)) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone(kNotice)) << t.screenText();

  ASSERT_GT(t.mouseMode(), 0) << "the program asked for mouse reporting";
  t.click(1, 2);  // "File" on the menu bar
  ASSERT_TRUE(t.waitFor("About")) << t.screenText();
  const auto about = t.find("About");
  ASSERT_TRUE(about);
  t.click(about->first, about->second + 1);
  // The box is drawn whole once its button shows.
  ASSERT_TRUE(t.waitFor([](const Terminal& s) { return s.contains(kNotice) && s.contains("OK"); })) << t.screenText();
  const auto ok = t.find("OK");
  ASSERT_TRUE(ok) << t.screenText();
  t.click(ok->first, ok->second);
  ASSERT_TRUE(t.waitForGone(kNotice)) << t.screenText();

  t.send(keys::alt('x'));
  ASSERT_TRUE(t.waitExit(10s));
  EXPECT_TRUE(terminalGivenBack(t));
}

TEST(HexcraftE2e, ShellRunsOnTheNormalScreenInLineModeAndComesBack) {
  e2e::ScratchFolder scratch("hexcraft-e2e");
  ASSERT_FALSE(scratch.path().empty());
  // The interpreter shows a marker, reads a line (which needs the terminal's line mode back) and
  // leaves.
  const std::string shell = scratch.script("shell.sh", "echo SHELL-MARKER\nread answer\necho \"GOT $answer\"\n");
  Terminal::Options options;
  options.env = {{"SHELL", shell}};
  Terminal t({hexcraftPath()}, options);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('f'));
  ASSERT_TRUE(t.waitFor("Shell")) << t.screenText();
  t.send(keys::ch('h'));
  ASSERT_TRUE(t.waitFor([](const Terminal& s) { return !s.altScreen() && s.contains("SHELL-MARKER"); }))
      << t.screenText();
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_TRUE(t.contains(kBanner)) << "the plain text screen with the banner shows";
  t.type("fine\r");
  ASSERT_TRUE(t.waitFor([](const Terminal& s) { return s.altScreen() && s.contains("Leave Hexcraft v1.20"); }))
      << t.screenText();
  EXPECT_NE(t.output().find("GOT fine"), std::string::npos);
  EXPECT_TRUE(t.contains("Edit File")) << "the main menu is drawn again:\n" << t.screenText();

  t.send(keys::alt('x'));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(terminalGivenBack(t));
}

TEST(HexcraftE2e, ShellThatCannotStartIsReported) {
  Terminal::Options options;
  options.env = {{"SHELL", "/nonexistent/kestrel-shell"}};  // its folder is missing: 76
  Terminal t({hexcraftPath()}, options);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('f'));
  ASSERT_TRUE(t.waitFor("Shell")) << t.screenText();
  t.send(keys::ch('h'));
  ASSERT_TRUE(t.waitFor([](const Terminal& s) {
    return s.contains("Hexcraft v1.20 Error!") && s.contains("Error #76, Path not found") && s.contains("OK");
  })) << t.screenText();
  EXPECT_TRUE(t.altScreen());
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("Hexcraft v1.20 Error!")) << t.screenText();
  EXPECT_TRUE(t.contains("Leave Hexcraft v1.20"));
  t.send(keys::CtrlF4);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

TEST(HexcraftE2e, KeysTypedIntoATooSmallTerminalDoNothing) {
  Terminal t({hexcraftPath()}, 20, 70);
  ASSERT_TRUE(t.waitFor("Please enlarge the terminal")) << t.screenText();
  // Blind keys: the viewer's button, Enter on the focused Edit File button, the main menu's Exit.
  t.send(keys::alt('c'));
  t.send(keys::Enter);
  t.send(keys::alt('x'));
  t.settle(200ms);
  t.resize(25, 80);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  EXPECT_FALSE(t.contains("Open")) << t.screenText();
  EXPECT_TRUE(t.running());
  t.send(keys::alt('x'));
  EXPECT_TRUE(t.waitExit(10s));
}

TEST(HexcraftE2e, CtrlCGivesTheTerminalBack) {
  Terminal t({hexcraftPath()});
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::ctrl('c'));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_TRUE(status->signaled && status->signal == SIGINT) << status->text();
  EXPECT_TRUE(terminalGivenBack(t));
  EXPECT_EQ(t.row(0), kBanner);
  EXPECT_FALSE(t.contains("active for")) << "no activity line after an interrupt";
}

TEST(HexcraftE2e, NotATerminalIsAFatalError) {
  // With standard input not a terminal the forms screen cannot come up: the fatal-error lines
  // follow the banner and the status tells of the failure.
  const std::string command = hexcraftPath() + " </dev/null 2>&1";
  std::string out;
  int rc = -1;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    rc = ::pclose(pipe);
  }
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_EQ(out, kBanner + "\n" + kNotice +
                     "\n\n\nHexcraft Fatal Error!  Terminating Execution...\nError #68: Device unavailable\n");
}

TEST(HexcraftE2e, TerminalThatCannotPlaceTheCursorIsAFatalError) {
  Terminal::Options options;
  options.env = {{"TERM", "dumb"}};
  Terminal t({hexcraftPath()}, options);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_TRUE(!status->signaled && status->code == 1) << status->text();
  EXPECT_TRUE(t.contains("Hexcraft Fatal Error!  Terminating Execution...")) << t.screenText();
  EXPECT_TRUE(t.contains("Error #68: Device unavailable")) << t.screenText();
}

}  // namespace
