// A kernel lease on a file, held by a child process as a file server holds an oplock or a
// delegation for its client: when another open wants the file, the kernel tells the holder
// (SIGIO) and holds that open until the holder lets go, which this one does at once.
#pragma once

#include <string>
#include <sys/types.h>

namespace kestrel_test {

class LeaseHolder {
 public:
  // `kind` F_RDLCK: the file is opened for reading, and an open for writing breaks the lease;
  // F_WRLCK: opened for reading and writing, and any open breaks it.
  LeaseHolder(const std::string& hostPath, int kind);
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  ~LeaseHolder();

  // Did the host grant the lease? Not for a file of another owner without CAP_LEASE, nor on a
  // file system that keeps no leases.
  bool held() const noexcept { return held_; }
  // Has the holder been told to let go (an open had to wait for it)?
  bool broken();

 private:
  pid_t child_ = -1;
  int signals_ = -1;  // the read end of the child's pipe
  bool held_ = false;
  bool broken_ = false;
};

}  // namespace kestrel_test
