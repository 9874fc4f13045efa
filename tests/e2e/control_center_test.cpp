// The Control Center in a real terminal, beside the real clockset and tailwipe: a tool started
// from its button takes over the terminal the Control Center gave back, and a tool that is not
// there is reported while the main menu stays.
#include <gtest/gtest.h>

#include <string>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;
using e2e::terminalGivenBack;

const std::string kBanner = "Kestrel Control Center v1.20          November 1, 1994";

std::string kestrelPath() { return e2e::programPath("kestrel"); }

// The Exit button is the last control drawn; the panel shows Hexcraft's description.
testing::AssertionResult mainMenuShown(Terminal& t) {
  return e2e::mainMenuShown(t, {"Edit Files in Hexadecimal", "Exit"});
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
  const e2e::ScratchFolder folder("kestrel-cc-e2e");
  ASSERT_FALSE(folder.path().empty());
  const std::string name = "a;b$x.txt";
  folder.write(name, std::string("one\x1Atwo", 7));
  const Terminal::Options options = e2e::startedIn(folder.path());
  Terminal t({kestrelPath()}, options);
  ASSERT_TRUE(mainMenuShown(t));
  t.send(keys::alt('t'));
  ASSERT_TRUE(t.waitFor("TAILWIPE Command Line Options")) << t.screenText();
  t.type(name);
  t.send(keys::Enter);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status.has_value()) << t.screenText();
  EXPECT_TRUE(terminalGivenBack(t));
  EXPECT_EQ(folder.read(name), "one two") << t.screenText();
}

}  // namespace
