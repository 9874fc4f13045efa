// The Control Center in a real terminal, beside the real clockset and tailwipe: a tool started
// from its button takes over the terminal the Control Center gave back, and a tool that is not
// there is reported while the main menu stays.
#include <stdlib.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;

const std::string kBanner = "Kestrel Control Center v1.20          November 1, 1994";

std::string kestrelPath() { return e2e::binDir() + "/kestrel"; }

testing::AssertionResult mainMenuShown(Terminal& t) {
  // The Exit button is the last control drawn; the panel shows Hexcraft's description.
  if (t.waitFor([](const Terminal& s) { return s.contains("Edit Files in Hexadecimal") && s.contains("Exit"); }, 10s)) {
    t.settle(30ms);
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "no main menu on the screen:\n" << t.screenText();
}

testing::AssertionResult terminalGivenBack(const Terminal& t) {
  if (t.altScreen()) return testing::AssertionFailure() << "still on the alternate screen";
  if (!t.cursorVisible()) return testing::AssertionFailure() << "the cursor is hidden";
  if (t.mouseMode() != 0) return testing::AssertionFailure() << "mouse reporting is still on";
  const termios modes = t.ttyModes();
  if ((modes.c_lflag & ICANON) == 0 || (modes.c_lflag & ECHO) == 0)
    return testing::AssertionFailure() << "the terminal is left without line editing or echo";
  return testing::AssertionSuccess();
}

TEST(ControlCenterE2e, ClocksetStartedWithOptionsShowsItsHelpOnTheGivenBackTerminal) {
  Terminal t({kestrelPath()});
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('c'));
  ASSERT_TRUE(t.waitFor("Please Enter Command Line Options:")) << t.screenText();
  EXPECT_TRUE(t.contains("Clockset Command Line Options")) << t.screenText();
  t.type("/?");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Syntax: CLOCKSET.EXE", 10s)) << t.screenText();
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_FALSE(status->signaled) << status->text();
  EXPECT_TRUE(terminalGivenBack(t));
  // The normal screen: the Control Center's banner, then Clockset's own banner and help.
  const auto banner = t.find(kBanner);
  const auto clockset = t.find("Clockset v1.20 (Kestrel)");
  ASSERT_TRUE(banner.has_value()) << t.screenText();
  ASSERT_TRUE(clockset.has_value()) << t.screenText();
  EXPECT_LT(banner->first, clockset->first) << t.screenText();
  EXPECT_TRUE(t.contains("Example: CLOCKSET.EXE /D:11-01-1994 /T:00:00:00 *.*")) << t.screenText();
}

TEST(ControlCenterE2e, MissingToolIsReportedAndTheMainMenuStays) {
  Terminal t({kestrelPath()});
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('p'));  // Pageview is not part of this build
  ASSERT_TRUE(t.waitFor("Pageview Command Line Options")) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Cannot Chain To Executable!")) << t.screenText();
  EXPECT_TRUE(t.contains("PAGEVIEW Non-Existant!")) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("Cannot Chain To Executable!")) << t.screenText();
  EXPECT_TRUE(t.altScreen()) << "the forms screen is back";
  EXPECT_TRUE(t.contains("Pageview v1.20 (Kestrel)")) << t.screenText();
  t.send(keys::CtrlF4);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_EQ(status->code, 0) << status->text();
  EXPECT_TRUE(terminalGivenBack(t));
}

TEST(ControlCenterE2e, TailwipeGetsTheTypedFileName) {
  // A file name with characters a shell would act on reaches Tailwipe as typed.
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-cc-e2e-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string name = "a;b$x.txt";
  std::ofstream(folder / name, std::ios::binary) << std::string("one\x1Atwo", 7);
  Terminal::Options options;
  options.cwd = folder.string();
  Terminal t({kestrelPath()}, options);
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('t'));
  ASSERT_TRUE(t.waitFor("TAILWIPE Command Line Options")) << t.screenText();
  t.type(name);
  t.send(keys::Enter);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_TRUE(terminalGivenBack(t));
  std::ifstream in(folder / name, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "one two") << t.screenText();
  std::filesystem::remove_all(folder);
}

}  // namespace
