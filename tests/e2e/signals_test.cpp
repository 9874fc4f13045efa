// The forms programs in a real terminal, sent each signal whose default action
// ends a process: the terminal is given back (normal screen, cursor shown,
// mouse reporting off, line editing and echo on) before the signal ends the
// program with its own status. SIGXFSZ ends nothing: a write past the file-size
// limit fails instead, so the program goes on.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;
using e2e::terminalGivenBack;

struct Program {
  const char* name;
  const char* banner;                       // the first line of the normal screen
  std::string_view menuText, lastMenuText;  // shown once its main menu is drawn
};

const Program kHexcraft{"hexcraft", "Hexcraft v1.20 (Kestrel)               November 1, 1994", "Main Menu",
                        "Leave Hexcraft v1.20"};
const Program kKestrel{"kestrel", "Kestrel Control Center v1.20          November 1, 1994", "Edit Files in Hexadecimal",
                       "Exit"};

struct SignalCase {
  std::string name;
  const Program* program;
  int signal;
};

std::vector<SignalCase> endingSignalCases() {
  std::vector<SignalCase> cases;
  const std::pair<const char*, int> signals[] = {
      {"HUP", SIGHUP},     {"INT", SIGINT},     {"QUIT", SIGQUIT}, {"TERM", SIGTERM},     {"PIPE", SIGPIPE},
      {"USR1", SIGUSR1},   {"USR2", SIGUSR2},   {"ALRM", SIGALRM}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF},
      {"XCPU", SIGXCPU},   {"IO", SIGIO},       {"PWR", SIGPWR},   {"SYS", SIGSYS},       {"TRAP", SIGTRAP},
      {"RTMIN", SIGRTMIN}, {"RTMAX", SIGRTMAX},
  };
  for (const auto& [name, sig] : signals) cases.push_back({std::string("Hexcraft_SIG") + name, &kHexcraft, sig});
  // The Control Center takes the terminal through the same display adapter.
  cases.push_back({"Kestrel_SIGUSR1", &kKestrel, SIGUSR1});
  cases.push_back({"Kestrel_SIGALRM", &kKestrel, SIGALRM});
  return cases;
}

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndEndsWithTheSignal) {
  const SignalCase& c = GetParam();
  Terminal t({e2e::programPath(c.program->name)});
  ASSERT_TRUE(e2e::mainMenuShown(t, {c.program->menuText, c.program->lastMenuText}));
  ASSERT_TRUE(t.altScreen());
  t.kill(c.signal);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << "still running after signal " << c.signal << "\n" << t.screenText();
  EXPECT_TRUE(status->signaled && status->signal == c.signal) << status->text();
  EXPECT_TRUE(terminalGivenBack(t));
  EXPECT_EQ(t.row(0), c.program->banner) << t.screenText();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(endingSignalCases()),
                         [](const auto& param) { return param.param.name; });

TEST(FileSizeSignal, EndsNothing) {
  Terminal t({e2e::programPath("hexcraft")});
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.kill(SIGXFSZ);
  t.settle(300ms);
  ASSERT_TRUE(t.running()) << "SIGXFSZ ended Hexcraft";
  EXPECT_TRUE(t.altScreen());
  t.send(keys::alt('x'));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_FALSE(status->signaled) << status->text();
  EXPECT_EQ(status->code, 0);
  EXPECT_TRUE(terminalGivenBack(t));
}

// The signals `pid` ignores, from its status in /proc; 0 when it cannot be read.
unsigned long long ignoredSignals(const std::string& status) {
  const std::size_t at = status.find("SigIgn:");
  return at == std::string::npos ? 0 : std::strtoull(status.c_str() + at + 7, nullptr, 16);
}
std::string statusOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
constexpr unsigned long long kHangUpBit = 1ULL << (SIGHUP - 1);

// Started under nohup (SIGHUP ignored), a forms program keeps the hang-up ignored, and so does
// the command shell it starts from File > Shell.
TEST(HangUpIgnoredAtStart, StaysIgnoredInTheProgramAndTheShellItStarts) {
  const struct {
    const Program* program;
    e2e::Key exit;
  } cases[] = {{&kHexcraft, keys::alt('x')}, {&kKestrel, keys::CtrlF4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program->name);
    e2e::ScratchFolder scratch("signals-e2e");
    ASSERT_FALSE(scratch.path().empty());
    const std::string seen = (scratch.path() / "shell-status").string();
    Terminal::Options options;
    options.env = {{"SHELL", scratch.script("shell.sh", "cat /proc/$$/status > '" + seen + "'\n")}};
    // As nohup starts it, with the terminal left as it is.
    Terminal t({"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", e2e::programPath(c.program->name)}, options);
    ASSERT_TRUE(e2e::mainMenuShown(t, {c.program->menuText, c.program->lastMenuText}));
    EXPECT_NE(ignoredSignals(statusOf(t.pid())) & kHangUpBit, 0u) << "the program took SIGHUP up again";
    t.kill(SIGHUP);
    t.settle(300ms);
    ASSERT_TRUE(t.running()) << "SIGHUP ended " << c.program->name;

    t.send(keys::alt('f'));
    ASSERT_TRUE(t.waitFor("Shell")) << t.screenText();
    t.send(keys::ch('h'));
    ASSERT_TRUE(t.waitFor([&](const Terminal& s) {
      return s.altScreen() && s.contains(c.program->lastMenuText) && !scratch.read("shell-status").empty();
    })) << t.screenText();
    EXPECT_NE(ignoredSignals(scratch.read("shell-status")) & kHangUpBit, 0u) << "the shell runs with SIGHUP caught";

    t.send(c.exit);
    const auto status = t.waitExit(10s);
    ASSERT_TRUE(status) << t.screenText();
    EXPECT_FALSE(status->signaled) << status->text();
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(terminalGivenBack(t));
  }
}

}  // namespace
