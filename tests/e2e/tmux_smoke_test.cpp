// The display probe in a tmux pane, started from an interactive shell: keys as tmux sends them,
// Ctrl+Z with the shell's job control, and fg.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;

class Tmux {
 public:
  Tmux() : socket_("kestrel-e2e-" + std::to_string(::getpid())) {}
  ~Tmux() { run("kill-server"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  std::string run(const std::string& args) const {
    const std::string command = "tmux -u -f /dev/null -L " + socket_ + " " + args + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      std::array<char, 4096> buffer{};
      std::size_t n = 0;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
      ::pclose(pipe);
    }
    return out;
  }
  std::string screen() const { return run("capture-pane -p -t k"); }
  // Polls the pane until it shows `text`.
  bool waitFor(const std::string& text, std::chrono::milliseconds timeout = 5s) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void keys(const std::string& names) const { run("send-keys -t k " + names); }

 private:
  std::string socket_;
};

TEST(TmuxSmoke, ProbeInAShellPane) {
  if (!Tmux::available()) GTEST_SKIP() << "no tmux";
  Tmux tmux;
  tmux.run("new-session -d -s k -x 80 -y 25 'env LC_ALL=C.UTF-8 PS1=\"$ \" bash --norc --noprofile'");
  ASSERT_TRUE(tmux.waitFor("$")) << tmux.screen();
  tmux.keys("'" + e2e::binDir() + "/display_probe' Enter");
  ASSERT_TRUE(tmux.waitFor("Display probe")) << tmux.screen();
  EXPECT_TRUE(tmux.waitFor("╔══")) << tmux.screen();
  // tmux's own terminal type, with keys as tmux sends them.
  tmux.keys("C-F4");
  EXPECT_TRUE(tmux.waitFor("#1 key 115 shift 2 char 0")) << tmux.screen();
  tmux.keys("S-Up");
  EXPECT_TRUE(tmux.waitFor("#2 key 38 shift 1 char 0")) << tmux.screen();
  tmux.keys("M-x");
  EXPECT_TRUE(tmux.waitFor("#3 key 88 shift 4 char 0")) << tmux.screen();
  // Ctrl+Z gives the terminal to the shell; fg brings the screen back whole.
  tmux.keys("C-z");
  ASSERT_TRUE(tmux.waitFor("Stopped")) << tmux.screen();
  EXPECT_TRUE(tmux.waitFor("probe: before forms")) << tmux.screen();
  tmux.keys("fg Enter");
  ASSERT_TRUE(tmux.waitFor("#3 key 88 shift 4 char 0")) << tmux.screen();
  EXPECT_TRUE(tmux.waitFor("Display probe"));
  tmux.keys("q");
  EXPECT_TRUE(tmux.waitFor("probe: after forms")) << tmux.screen();
}

}  // namespace
