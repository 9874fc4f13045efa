#include "forms/terminal_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "process_signals.h"

namespace forms {

namespace {

// Signal handlers can reach no object, so what they need lives here, written before the handlers
// are installed and only read (or set as flags) by them.
struct SignalState {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t stopRequested = 0;
  volatile sig_atomic_t redrawRequested = 0;
  int ttyFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  termios saved{};
  std::array<char, 512> reset{};
  std::size_t resetLength = 0;
  std::array<struct sigaction, NSIG> previous{};
  std::array<bool, NSIG> handled{};
  bool exitHookRegistered = false;
};

SignalState state;

void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void restoreTerminal() {
  writeAll(state.ttyFd, state.reset.data(), state.resetLength);
  ::tcsetattr(state.ttyFd, TCSADRAIN, &state.saved);
}

void wake() {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(state.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void onEndSignal(int sig) {
  if (state.active) {
    state.active = 0;  // once only, should the former handler raise another signal
    restoreTerminal();
  }
  // Take the former course: put the former handling back and raise the signal again. It is
  // blocked while this handler runs and arrives as soon as the handler returns (a fault
  // repeats anyway when the faulting instruction runs again).
  ::sigaction(sig, &state.previous[static_cast<std::size_t>(sig)], nullptr);
  ::raise(sig);
}

void onStop(int) {
  if (state.active) {
    state.stopRequested = 1;
    wake();
  } else {
    // Nothing of ours on the terminal: stop at once, as without a handler.
    ::kill(::getpid(), SIGSTOP);
  }
}

void onContinue(int) {
  state.redrawRequested = 1;
  wake();
}

void onResize(int sig) {
  const auto& before = state.previous[static_cast<std::size_t>(sig)];
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
  }
  wake();
}

void install(int sig, void (*handler)(int), bool keepIgnored) {
  struct sigaction now {};
  struct sigaction before {};
  ::sigaction(sig, nullptr, &before);
  if (keepIgnored && before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO)) return;
  now.sa_handler = handler;
  sigemptyset(&now.sa_mask);
  now.sa_flags = SA_RESTART;
  state.previous[static_cast<std::size_t>(sig)] = before;
  ::sigaction(sig, &now, nullptr);
  state.handled[static_cast<std::size_t>(sig)] = true;
}

void atExit() {
  if (state.installed && state.active) {
    state.active = 0;
    restoreTerminal();
  }
}

}  // namespace

TerminalGuard::TerminalGuard(int ttyFd, const termios& saved) {
  if (state.installed) throw std::logic_error("a terminal guard is installed already");
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the terminal guard");
  state.wakeRead = fds[0];
  state.wakeWrite = fds[1];
  state.ttyFd = ttyFd;
  state.saved = saved;
  state.resetLength = 0;
  state.active = 0;
  state.stopRequested = 0;
  state.redrawRequested = 0;
  state.handled.fill(false);
  // The terminal is given back before any signal that ends the program takes its course.
  for (int sig : platform::endingSignals()) install(sig, onEndSignal, true);
  install(SIGTSTP, onStop, true);
  install(SIGCONT, onContinue, false);
  if (!state.exitHookRegistered) {
    std::atexit(atExit);
    state.exitHookRegistered = true;
  }
  state.installed = 1;
}

TerminalGuard::~TerminalGuard() {
  state.installed = 0;
  state.active = 0;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (state.handled[static_cast<std::size_t>(sig)]) {
      ::sigaction(sig, &state.previous[static_cast<std::size_t>(sig)], nullptr);
      state.handled[static_cast<std::size_t>(sig)] = false;
    }
  }
  ::close(state.wakeRead);
  ::close(state.wakeWrite);
  state.wakeRead = state.wakeWrite = -1;
}

void TerminalGuard::setResetSequence(std::string_view bytes) {
  const bool wasActive = state.active;
  state.active = 0;  // no handler reads the bytes while they change
  state.resetLength = std::min(bytes.size(), state.reset.size());
  std::memcpy(state.reset.data(), bytes.data(), state.resetLength);
  state.active = wasActive;
}

void TerminalGuard::setActive(bool active) { state.active = active ? 1 : 0; }

bool TerminalGuard::active() const { return state.active != 0; }

void TerminalGuard::chainResizeSignal() {
  if (!state.handled[SIGWINCH]) install(SIGWINCH, onResize, false);
}

int TerminalGuard::wakeFd() const { return state.wakeRead; }

void TerminalGuard::drainWake() const {
  char buffer[64];
  while (::read(state.wakeRead, buffer, sizeof buffer) > 0) {
  }
}

bool TerminalGuard::takeStopRequest() {
  const bool requested = state.stopRequested != 0;
  state.stopRequested = 0;
  return requested;
}

bool TerminalGuard::takeRedrawRequest() {
  const bool requested = state.redrawRequested != 0;
  state.redrawRequested = 0;
  return requested;
}

void TerminalGuard::stopProcess() {
  struct sigaction ours {};
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGTSTP, &standard, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void TerminalGuard::restore() const { restoreTerminal(); }

}  // namespace forms
