// Running a tool in place of the Control Center.
#pragma once

#include <string>
#include <vector>

namespace control_center {

// What a launch runs: the tool's program file and the command line it receives.
struct LaunchCommand {
  std::string toolPath;     // the DOS-form path that was looked for (C:\TOOLS\CLOCKSET)
  std::string program;      // the host path of that file
  std::string commandLine;  // code page 437 text, as the tool reads it from its command line
  // The folder the program file was found in, held open (see program_folder.h), and the file's
  // host name there; the tool is started from that folder, whatever its path leads to now. With
  // no folder (-1), `program` is started by its path.
  int folder = -1;
  std::string programName{};

  // The command line as separate words (see commandLineWords).
  std::vector<std::string> arguments() const;
};

class ToolLauncher {
 public:
  virtual ~ToolLauncher() = default;
  // Ends the Control Center and runs the tool in its place, on the same terminal. Throws
  // platform::RunError when the tool cannot be started; the Control Center then goes on. A
  // launcher that returns has handed the run over to the tool, and the Control Center closes.
  virtual void runInPlace(const LaunchCommand& command) = 0;
};

// The host's way: the process is replaced by the tool (execveat on the held folder, else execv),
// which gets the program path as its first argument and the command line's words, in UTF-8, as the others. No shell sees the
// words, so whatever the user typed reaches the tool as text. The caller gives the terminal
// back to its normal state first.
class HostToolLauncher final : public ToolLauncher {
 public:
  void runInPlace(const LaunchCommand& command) override;
  // The argument vector runInPlace starts the tool with.
  static std::vector<std::string> execArguments(const LaunchCommand& command);
};

}  // namespace control_center
