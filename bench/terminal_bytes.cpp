// Bytes the ncurses display adapter sends to the terminal: a focus-like change (one button's 24
// cells change colour) against a full redraw of the screen, and the processor time an idle
// program uses. Runs the display probe in a pseudo-terminal:
//   terminal_bytes [path/to/display_probe]
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;

// User plus system time of a process in clock ticks.
long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

std::size_t bytesFor(e2e::Terminal& t, char key) {
  const std::size_t before = t.bytesReceived();
  t.send(std::string(1, key));
  t.settle(50ms);
  return t.bytesReceived() - before;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string probe = argc > 1 ? argv[1] : e2e::binDir() + "/display_probe";
  e2e::Terminal t({probe, "--quiet"});
  if (!t.waitFor("Display probe")) {
    std::fprintf(stderr, "terminal_bytes: the probe did not start\n");
    return 1;
  }
  t.settle(100ms);
  const std::size_t start = t.bytesReceived();

  constexpr int kRounds = 20;
  std::size_t focus = 0, full = 0;
  for (int i = 0; i < kRounds; ++i) focus += bytesFor(t, 'f');
  for (int i = 0; i < kRounds; ++i) full += bytesFor(t, 'W');
  focus /= kRounds;
  full /= kRounds;

  const long ticksBefore = cpuTicks(t.pid());
  t.pump(1000ms);
  const long idleTicks = cpuTicks(t.pid()) - ticksBefore;

  t.send("q");
  t.waitExit();
  std::printf("first screen (with terminal set-up): %zu bytes\n", start);
  std::printf("full redraw (hide and show the screen): %zu bytes\n", full);
  std::printf("focus change (24 cells change colour): %zu bytes\n", focus);
  std::printf("focus change / full redraw: %.3f\n",
              full ? static_cast<double>(focus) / static_cast<double>(full) : 0.0);
  std::printf("idle processor time over 1 s: %ld ms\n", idleTicks * 1000 / sysconf(_SC_CLK_TCK));
  return 0;
}
