// The modes the forms screen changes are asked about first and given back as the terminal said,
// however the forms screen goes: at a normal end, for a shell or a tool, on a signal, a crash or
// an exit with the screen still shown. A terminal that answers nothing costs a short wait and no
// keys.
#include <signal.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;

constexpr int kAltSendsEscape = 1036;

Terminal::Options answering(std::vector<std::pair<int, int>> answers) {
  Terminal::Options options;
  options.modeAnswers = std::move(answers);
  return options;
}

testing::AssertionResult probeShown(Terminal& t) {
  if (t.waitFor([](const Terminal& s) { return s.contains("Display probe") && s.contains("BR"); })) {
    t.settle(20ms);
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the probe did not show its screen:\n" << t.screenText();
}

// How the forms screen goes in the probe.
enum class WayOut { Quit, ExitWithTheScreenShown, Crash, Terminated, Shell };

struct ModeCase {
  const char* name;
  WayOut way;
  int answer;  // what the terminal says of 1036: 1 set, 2 reset, 0 nothing it knows
  char given;  // the last word of 1036 once the forms screen has gone
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class AltSendsEscape : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AltSendsEscape, IsGivenBackAsTheTerminalSaid) {
  const ModeCase& c = GetParam();
  std::vector<std::pair<int, int>> answers;
  if (c.answer != 0) answers.emplace_back(kAltSendsEscape, c.answer);
  Terminal t({e2e::binDir() + "/display_probe", "--quiet"}, answering(answers));
  ASSERT_TRUE(probeShown(t));
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), 'h') << "the forms screen has Alt sent as Esc";
  switch (c.way) {
    case WayOut::Quit: t.type("q"); break;
    case WayOut::ExitWithTheScreenShown: t.type("X"); break;
    case WayOut::Crash: t.type("S"); break;
    case WayOut::Terminated: t.kill(SIGTERM); break;
    case WayOut::Shell: t.type("Zq"); break;
  }
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  if (c.way == WayOut::Shell) {
    // The probe printed its line with the forms screen hidden, then showed it again.
    const auto shell = t.output().find("probe: shell");
    ASSERT_NE(shell, std::string::npos);
    EXPECT_EQ(t.lastModeWord(kAltSendsEscape, shell), c.given);
  }
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), c.given);
  EXPECT_FALSE(t.altScreen());
  EXPECT_TRUE(t.cursorVisible());
  EXPECT_EQ(t.mouseMode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, AltSendsEscape,
    ::testing::Values(ModeCase{"QuitSet", WayOut::Quit, 1, 'h'}, ModeCase{"QuitReset", WayOut::Quit, 2, 'l'},
                      ModeCase{"QuitUnanswered", WayOut::Quit, 0, 'l'},
                      ModeCase{"ExitWithTheScreenShownSet", WayOut::ExitWithTheScreenShown, 1, 'h'},
                      ModeCase{"CrashSet", WayOut::Crash, 1, 'h'},
                      ModeCase{"TerminatedSet", WayOut::Terminated, 1, 'h'},
                      ModeCase{"TerminatedUnanswered", WayOut::Terminated, 0, 'l'},
                      ModeCase{"ShellSet", WayOut::Shell, 1, 'h'}, ModeCase{"ShellReset", WayOut::Shell, 2, 'l'}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TerminalModes, MouseAndCursorModesGoBackAsTheTerminalSaid) {
  // A terminal whose own mouse clicks were on (1000, SGR-encoded) and whose cursor blinks (12):
  // the probe's every-move reporting goes, the clicks and the blinking come back.
  Terminal t({e2e::binDir() + "/display_probe", "--quiet"}, answering({{1000, 1}, {1006, 1}, {12, 1}}));
  ASSERT_TRUE(probeShown(t));
  EXPECT_EQ(t.mouseMode(), 3);
  t.type("q");
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_EQ(t.lastModeWord(1003), 'l');
  EXPECT_EQ(t.lastModeWord(1002), 'l');
  EXPECT_EQ(t.lastModeWord(1000), 'h');
  EXPECT_EQ(t.lastModeWord(1006), 'h');
  EXPECT_EQ(t.lastModeWord(12), 'h');
  EXPECT_EQ(t.mouseMode(), 1) << "clicks are reported as before";
  EXPECT_TRUE(t.cursorVisible());
}

TEST(TerminalModes, ATerminalThatAnswersNothingCostsNoKeys) {
  // Keys typed while the probe waits for answers that never come, a key sequence among them,
  // are its first input.
  Terminal::Options options;
  options.answersQueries = false;
  Terminal t({e2e::binDir() + "/display_probe"}, options);
  ASSERT_TRUE(t.waitFor([](const Terminal& s) { return s.output().find("\x1b[c") != std::string::npos; }))
      << testing::PrintToString(t.output());
  t.send(keys::Up);
  t.type("b");
  ASSERT_TRUE(t.waitFor("#2 key 66 shift 0 char 98", 10s)) << t.screenText();
  EXPECT_TRUE(t.contains("#1 key 38 shift 0 char 0")) << t.screenText();
  t.type("q");
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), 'l') << "no answer: given back as it always was";
  EXPECT_TRUE(e2e::terminalGivenBack(t));
}

TEST(TerminalModes, KeysTypedBeforeTheAnswersComeAreKept) {
  // The key is there before the probe asks, the answers come after it: the wait goes on to them,
  // and the key is the probe's first input, the answers none.
  Terminal t({e2e::binDir() + "/display_probe"}, answering({{kAltSendsEscape, 1}}));
  t.type("b");
  ASSERT_TRUE(t.waitFor("#1 key 66 shift 0 char 98", 10s)) << t.screenText();
  t.type("x");
  EXPECT_TRUE(t.waitFor("#2 key 88 shift 0 char 120")) << "nothing between the two keys:\n" << t.screenText();
  t.type("q");
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), 'h') << "the answer was taken";
}

// The programs: Hexcraft's File > Shell and the Control Center's tools run with the terminal's
// own setting, and each program's last word is that setting.
TEST(TerminalModes, HexcraftShellAndExitGiveAltSendsEscapeBack) {
  e2e::ScratchFolder scratch("modes-e2e");
  ASSERT_FALSE(scratch.path().empty());
  const std::string shell = scratch.script("shell.sh", "echo SHELL-MARKER\nread answer\n");
  Terminal::Options options = answering({{kAltSendsEscape, 1}});
  options.env = {{"SHELL", shell}};
  Terminal t({e2e::programPath("hexcraft")}, options);
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('f'));
  ASSERT_TRUE(t.waitFor("Shell")) << t.screenText();
  t.send(keys::ch('h'));
  ASSERT_TRUE(t.waitFor([](const Terminal& s) { return !s.altScreen() && s.contains("SHELL-MARKER"); }))
      << t.screenText();
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), 'h');
  t.type("\r");
  ASSERT_TRUE(t.waitFor([](const Terminal& s) { return s.altScreen() && s.contains("Leave Hexcraft v1.20"); }))
      << t.screenText();
  t.settle(30ms);
  t.send(keys::alt('x'));
  ASSERT_TRUE(e2e::exitsWithZero(t));
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), 'h');
}

TEST(TerminalModes, ControlCenterStartsAToolWithAltSendsEscapeGivenBack) {
  Terminal t({e2e::programPath("kestrel")}, answering({{kAltSendsEscape, 1}}));
  ASSERT_TRUE(e2e::mainMenuShown(t, {"Edit Files in Hexadecimal", "Exit"}));
  t.send(keys::alt('c'));
  ASSERT_TRUE(t.waitFor("Please Enter Command Line Options:")) << t.screenText();
  t.type("/?");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Syntax: CLOCKSET.EXE", 10s)) << t.screenText();
  ASSERT_TRUE(t.waitExit(10s));
  EXPECT_EQ(t.lastModeWord(kAltSendsEscape), 'h');
  EXPECT_FALSE(t.altScreen());
}

}  // namespace
