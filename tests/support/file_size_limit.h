// No file may be written past a number of bytes while a FileSizeLimit lives, as on a disk that is
// full: a write past it fails (EFBIG) instead of ending the process with SIGXFSZ.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace kestrel_test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lower{bytes, saved_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousSignal_)(int) = nullptr;
};

}  // namespace kestrel_test
