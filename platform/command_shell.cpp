#include "command_shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "run_error.h"

extern char** environ;

namespace platform {
namespace {

// Ignores Ctrl+C and Ctrl+\ in this process while the interpreter runs, as the interpreter's
// keys belong to it; the former handlers come back at the end.
class QuietSignals {
 public:
  QuietSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt_);
    ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  ~QuietSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  QuietSignals(const QuietSignals&) = delete;
  QuietSignals& operator=(const QuietSignals&) = delete;

  // Whether this process ignored `sig` before (SIGINT and SIGQUIT as they were set before these).
  bool ignoredBefore(int sig) const {
    struct sigaction now {};
    if (sig == SIGINT) now = oldInt_;
    else if (sig == SIGQUIT) now = oldQuit_;
    else if (::sigaction(sig, nullptr, &now) != 0) return false;
    return !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
  }

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

class SpawnAttributes {
 public:
  explicit SpawnAttributes(const QuietSignals& quiet) {
    if (const int rc = posix_spawnattr_init(&attr_); rc != 0) throwErrno(rc);
    // The interpreter starts with the signals at their defaults and none blocked, but for those
    // this program was already ignoring (started under nohup, SIGHUP): they stay ignored, as
    // across any exec.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGTERM, SIGHUP, SIGWINCH})
      if (!quiet.ignoredBefore(s)) sigaddset(&defaults, s);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
};

}  // namespace

std::string HostCommandShell::interpreterPath() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && *shell != '\0') return shell;
  return "/bin/sh";
}

void HostCommandShell::run() {
  const std::string path = interpreterPath();
  std::vector<char> arg0(path.begin(), path.end());
  arg0.push_back('\0');
  char* argv[] = {arg0.data(), nullptr};

  QuietSignals quiet;
  SpawnAttributes attributes(quiet);
  pid_t pid = -1;
  if (const int rc = ::posix_spawnp(&pid, path.c_str(), nullptr, attributes.get(), argv, environ); rc != 0)
    throwPathErrno(rc, path);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwErrno(errno);
  }
}

}  // namespace platform
