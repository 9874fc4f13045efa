#include "tool_launcher.h"

#include <fcntl.h>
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
  int failure = 0;
  if (command.folder >= 0) {
    ::execveat(command.folder, command.programName.c_str(), argv.data(), environ, 0);
    failure = errno;
    if (failure == ENOENT) {
      // A program run by an interpreter (a script) is handed to it as a path through the folder's
      // descriptor, which must then stay open in the tool.
      const int flags = ::fcntl(command.folder, F_GETFD);
      if (flags >= 0 && ::fcntl(command.folder, F_SETFD, flags & ~FD_CLOEXEC) == 0) {
        ::execveat(command.folder, command.programName.c_str(), argv.data(), environ, 0);
        failure = errno;
        ::fcntl(command.folder, F_SETFD, flags);
      }
    }
  } else {
    ::execv(command.program.c_str(), argv.data());
    failure = errno;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  platform::throwPathErrno(failure, command.program);
}

}  // namespace control_center
