// The host command interpreter: which program starts, that the caller waits for it, that a
// missing one is a run-time error, and that the program's own signal handlers come back.
#include "command_shell.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "run_error.h"
#include "temp_dir.h"

namespace {

using platform::HostCommandShell;

// Sets (or, with nullopt, removes) $SHELL for one test and puts the former value back.
class ShellVariable {
 public:
  explicit ShellVariable(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("SHELL")) old_ = old;
    if (value) ::setenv("SHELL", value->c_str(), 1);
    else ::unsetenv("SHELL");
  }
  ~ShellVariable() {
    if (old_) ::setenv("SHELL", old_->c_str(), 1);
    else ::unsetenv("SHELL");
  }
  ShellVariable(const ShellVariable&) = delete;
  ShellVariable& operator=(const ShellVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(HostCommandShell, InterpreterIsShellWhenSetAndNotEmptyElseBinSh) {
  const struct {
    std::optional<std::string> shell;
    const char* path;
  } cases[] = {{std::nullopt, "/bin/sh"}, {"", "/bin/sh"}, {"/usr/bin/zsh", "/usr/bin/zsh"}};
  for (const auto& c : cases) {
    ShellVariable shell(c.shell);
    EXPECT_EQ(HostCommandShell::interpreterPath(), c.path) << c.shell.value_or("(unset)");
  }
}

class HostCommandShellRun : public kestrel_test::TempDirTest {};

TEST_F(HostCommandShellRun, ReturnsOnlyAfterTheInterpreterHasEndedAndRestoresTheSignals) {
  // The interpreter sleeps a moment before it leaves its mark, so a caller that did not wait
  // would find no mark.
  const std::string mark = host("mark");
  const std::string script = makeFile("fake-shell", "#!/bin/sh\nsleep 0.2\necho done > '" + mark + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ShellVariable shell(script);

  struct sigaction own {};
  own.sa_handler = [](int) {};
  sigemptyset(&own.sa_mask);
  struct sigaction oldInt {
  }, oldQuit{};
  ASSERT_EQ(::sigaction(SIGINT, &own, &oldInt), 0);
  ASSERT_EQ(::sigaction(SIGQUIT, &own, &oldQuit), 0);

  HostCommandShell().run();

  EXPECT_TRUE(std::filesystem::exists(mark));
  struct sigaction nowInt {
  }, nowQuit{};
  ::sigaction(SIGINT, &oldInt, &nowInt);
  ::sigaction(SIGQUIT, &oldQuit, &nowQuit);
  EXPECT_EQ(nowInt.sa_handler, own.sa_handler);
  EXPECT_EQ(nowQuit.sa_handler, own.sa_handler);
}

// A signal this program was started ignoring (SIGHUP under nohup, SIGINT and SIGQUIT in the
// background of a script) stays ignored in the interpreter; one it catches, or that it ignores
// only while the interpreter runs, starts at its default there.
TEST_F(HostCommandShellRun, SignalsIgnoredAtStartStayIgnoredInTheInterpreter) {
  const std::string seen = host("status");
  const std::string script = makeFile("fake-shell", "#!/bin/sh\ncat /proc/$$/status > '" + seen + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ShellVariable shell(script);
  const struct {
    int signal;
    bool ignored;  // here, and so in the interpreter; else caught here, default there
  } cases[] = {{SIGHUP, true},  {SIGINT, true},  {SIGQUIT, true}, {SIGTERM, true},
               {SIGHUP, false}, {SIGINT, false}, {SIGTERM, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.ignored ? " ignored" : " caught"));
    struct sigaction set {
    }, old{};
    set.sa_handler = c.ignored ? SIG_IGN : [](int) {};
    sigemptyset(&set.sa_mask);
    ASSERT_EQ(::sigaction(c.signal, &set, &old), 0);
    std::filesystem::remove(seen);
    HostCommandShell().run();
    ::sigaction(c.signal, &old, nullptr);
    std::ifstream in(seen);
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = status.find("SigIgn:");
    ASSERT_NE(at, std::string::npos) << "the interpreter did not run";
    const unsigned long long ignored = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    EXPECT_EQ((ignored >> (c.signal - 1)) & 1, c.ignored ? 1u : 0u);
  }
}

TEST_F(HostCommandShellRun, InterpreterThatCannotStartIsARunError) {
  const struct {
    std::string shell;
    int number;
  } cases[] = {
      {host("no-such-shell"), platform::kFileNotFound},
      {host("no-such-dir/sh"), platform::kPathNotFound},
      {makeFile("not-executable", "#!/bin/sh\n"), platform::kPermissionDenied},
  };
  for (const auto& c : cases) {
    ShellVariable shell(c.shell);
    try {
      HostCommandShell().run();
      ADD_FAILURE() << c.shell << " started";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), c.number) << c.shell;
    }
  }
}

}  // namespace
