#include "tool_launcher.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cp437.h"
#include "launch_table.h"
#include "run_error.h"

namespace control_center {

std::vector<std::string> LaunchCommand::arguments() const { return commandLineWords(commandLine); }

std::vector<std::string> HostToolLauncher::execArguments(const LaunchCommand& command) {
  std::vector<std::string> argv{command.program};
  // The tools read their arguments back from UTF-8 into code page 437.
  for (const std::string& word : command.arguments()) argv.push_back(platform::cp437ToUtf8(word));
  return argv;
}

void HostToolLauncher::runInPlace(const LaunchCommand& command) {
  std::vector<std::string> words = execArguments(command);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // What was printed so far belongs before the tool's output.
  std::fflush(nullptr);
  // The tool starts with no signal blocked; caught signals return to their defaults by
  // themselves when the process is replaced.
  sigset_t none;
  sigemptyset(&none);
  sigset_t before;
  ::sigprocmask(SIG_SETMASK, &none, &before);
  ::execv(command.program.c_str(), argv.data());
  const int failure = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  platform::throwPathErrno(failure, command.program);
}

}  // namespace control_center
