// Runs part of a test in a forked child, so that it may lower the child's limits, change its
// user or be ended by a signal without touching the test process.
//
//   const int status = inChild([&] { ...; return 0; });   // the child's exit code
//   EXPECT_EQ(status, kEndedBy + SIGTERM);                  // or the signal that ended it
//
// Checks made in the child print their failures; end the child with childResult() to hand them on.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrel_test {

// A child ended by signal s gives kEndedBy + s.
inline constexpr int kEndedBy = 128;

// The child's exit code for the checks it made: 0 when all held.
inline int childResult() { return ::testing::Test::HasFailure() ? 1 : 0; }

template <typename Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return kEndedBy + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kestrel_test
