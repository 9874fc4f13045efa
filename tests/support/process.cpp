/*
 * Forks and executes a program with its two output streams joined in one pipe, reads that pipe to
 * its end, then reaps the child. Argument and environment arrays are built before the fork, so the
 * child need not allocate. A failed chdir, limit or exec in the child shows up as exit status 126
 * or 127.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace kestrel_test {

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// The child's environment: the parent's, with the given entries replacing those of the same name.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  // Defaults go first so the caller can override them: with TZ=CET in extra, the last loop drops
  // TZ=UTC and keeps TZ=CET.
  std::vector<std::string> settings = {"TZ=UTC", "LC_ALL=C.UTF-8"};
  settings.insert(settings.end(), extra.begin(), extra.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& s : settings) replaced = replaced || s.substr(0, s.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  // Later settings of the same name win.
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const std::string name = settings[i].substr(0, settings[i].find('='));
    bool overridden = false;
    for (std::size_t j = i + 1; j < settings.size(); ++j) {
      overridden = overridden || settings[j].substr(0, settings[j].find('=')) == name;
    }
    if (!overridden) env.push_back(settings[i]);
  }
  return env;
}

// The result points into texts, which must outlive it unchanged; execve needs the closing null.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  std::vector<std::string> argTexts = {program.string()};
  argTexts.insert(argTexts.end(), args.begin(), args.end());
  std::vector<std::string> envTexts = childEnvironment(options.environment);
  std::vector<char*> argv = pointers(argTexts);
  std::vector<char*> envp = pointers(envTexts);
  const std::string cwd = options.cwd.string();

  int fds[2];
  // Close-on-exec drops the original pipe ends at exec, while the dup2 copies stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (options.fileSizeLimit) {
      // SIGXFSZ at its default action, which ends a program that does not see to it itself.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execve(argv[0], argv.data(), envp.data());
    // Reached only if execve fails; _exit avoids flushing stdio buffers inherited from the parent.
    _exit(127);
  }
  // While the parent holds a write end, read can never report end of file.
  close(fds[1]);
  ProcessResult result;
  char buffer[4096];
  for (;;) {
    // Draining before waitpid keeps a child that fills the pipe from blocking forever.
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  // The other field keeps its default: exit 3 gives exitStatus 3 and signal 0.
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// Resolving the executable's own link makes the result independent of the working folder.
std::filesystem::path programBesideTest(const std::string& name) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

}  // namespace kestrel_test
