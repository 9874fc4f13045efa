// Running the user's interactive command interpreter (File > Shell of the forms programs).
#pragma once

#include <string>

namespace platform {

class CommandShell {
 public:
  virtual ~CommandShell() = default;
  // Runs the interpreter on the terminal and returns once the user has left it. Throws
  // RunError when it cannot be started.
  virtual void run() = 0;
};

// The host's interpreter: $SHELL when it is set and not empty, else /bin/sh, started directly
// (no command string goes through another shell) on the terminal the program runs on. While it
// runs, Ctrl+C and Ctrl+\ reach only the interpreter, not the program that started it; the
// signals the program was started ignoring (SIGHUP under nohup) stay ignored in it. The caller
// hides the forms screen first, which gives the terminal back its ordinary modes.
class HostCommandShell final : public CommandShell {
 public:
  void run() override;
  // The path that run() starts.
  static std::string interpreterPath();
};

}  // namespace platform
