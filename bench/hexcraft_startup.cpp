// Hexcraft in a pseudo-terminal, measured against less(1) in the same run:
//   - the time from starting the program to its first screen (Hexcraft: the main menu drawn),
//   - the processor time an idle program uses over 10 seconds,
//   - the bytes written to the terminal for one focus move (Tab on the main menu) against the
//     bytes of the whole first screen.
//   hexcraft_startup [folder of hexcraft] [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;
  long utime = 0, stime = 0;
  fields >> utime >> stime;
  return utime + stime;
}

struct Program {
  std::vector<std::string> argv;
  std::string ready;  // on the screen once the first screen is drawn
  std::string quit;   // the keys that end it
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Milliseconds from the start to the first screen, median of `rounds`.
double startupMs(const Program& p, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    e2e::Terminal t(p.argv);
    if (!t.waitFor(p.ready, 10s)) {
      std::fprintf(stderr, "hexcraft_startup: %s showed no \"%s\"\n", p.argv[0].c_str(), p.ready.c_str());
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    t.send(p.quit);
    t.waitExit(5s);
  }
  return median(times);
}

// Processor time in milliseconds over `seconds` of idling after the first screen.
double idleCpuMs(const Program& p, int seconds) {
  e2e::Terminal t(p.argv);
  if (!t.waitFor(p.ready, 10s)) std::exit(1);
  t.settle(200ms);
  const long before = cpuTicks(t.pid());
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) t.pump(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
  const long used = cpuTicks(t.pid()) - before;
  t.send(p.quit);
  t.waitExit(5s);
  return 1000.0 * static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bin = argc > 1 ? argv[1] : e2e::binDir();
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

  char sample[] = "/tmp/hexcraft-bench-XXXXXX";
  const int fd = ::mkstemp(sample);
  if (fd < 0) return 1;
  const std::string text = "Peer text shown by less\n";
  if (::write(fd, text.data(), text.size()) < 0) return 1;
  ::close(fd);

  const Program hexcraft{{bin + "/hexcraft"}, "Leave Hexcraft v1.20", "\x1bx"};
  const Program less{{"/usr/bin/less", sample}, "Peer text shown by less", "q"};

  const double hexStart = startupMs(hexcraft, rounds);
  const double lessStart = startupMs(less, rounds);
  std::printf("start to first screen (median of %d): hexcraft %.1f ms, less %.1f ms, ratio %.2f\n", rounds, hexStart,
              lessStart, hexStart / lessStart);

  const double hexIdle = idleCpuMs(hexcraft, 10);
  const double lessIdle = idleCpuMs(less, 10);
  std::printf("processor time idle for 10 s: hexcraft %.0f ms (%.2f %%), less %.0f ms\n", hexIdle, hexIdle / 100.0,
              lessIdle);

  {
    e2e::Terminal t(hexcraft.argv);
    if (!t.waitFor(hexcraft.ready, 10s)) return 1;
    t.settle(200ms);
    const std::size_t firstScreen = t.bytesReceived();
    constexpr int kMoves = 20;
    std::size_t moves = 0;
    for (int i = 0; i < kMoves; ++i) {
      const std::size_t before = t.bytesReceived();
      t.send(e2e::keys::Tab);
      t.settle(50ms);
      moves += t.bytesReceived() - before;
    }
    std::printf("bytes to the terminal: one Tab on the main menu %zu, the whole first screen %zu, ratio %.3f\n",
                moves / kMoves, firstScreen, static_cast<double>(moves) / kMoves / static_cast<double>(firstScreen));
    t.send(hexcraft.quit);
    t.waitExit(5s);
  }
  ::unlink(sample);
  return 0;
}
