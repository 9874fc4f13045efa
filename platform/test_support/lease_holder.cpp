#include "lease_holder.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrel_test {

namespace {

// The child's lease and its pipe to the test, for the signal handler.
int leaseFd = -1;
int toTest = -1;

// Told before the lease goes, so that the test finds the note once its open is through.
void letGo(int) {
  const char note = 'b';
  (void)!::write(toTest, &note, 1);
  ::fcntl(leaseFd, F_SETLEASE, F_UNLCK);
}

}  // namespace

LeaseHolder::LeaseHolder(const std::string& hostPath, int kind) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  child_ = ::fork();
  if (child_ == 0) {
    ::close(fds[0]);
    toTest = fds[1];
    struct sigaction action {};
    action.sa_handler = letGo;
    ::sigaction(SIGIO, &action, nullptr);
    leaseFd = ::open(hostPath.c_str(), (kind == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    const char answer = leaseFd >= 0 && ::fcntl(leaseFd, F_SETLEASE, kind) == 0 ? 'h' : 'n';
    (void)!::write(toTest, &answer, 1);
    for (;;) ::pause();
  }
  ::close(fds[1]);
  if (child_ < 0) {
    ::close(fds[0]);
    return;
  }
  signals_ = fds[0];
  char answer = 'n';
  held_ = ::read(signals_, &answer, 1) == 1 && answer == 'h';
}

LeaseHolder::~LeaseHolder() {
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (signals_ >= 0) ::close(signals_);
}

bool LeaseHolder::broken() {
  if (broken_ || signals_ < 0) return broken_;
  ::fcntl(signals_, F_SETFL, O_NONBLOCK);
  char note = 0;
  broken_ = ::read(signals_, &note, 1) == 1 && note == 'b';
  return broken_;
}

}  // namespace kestrel_test
