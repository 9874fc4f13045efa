// Makes system calls of the calling process fail as a file system that lacks a feature fails
// them: open(2) with O_TMPFILE with EOPNOTSUPP (vfat, an older NFS), renameat2 with EINVAL (no
// rename without replacing), link with EPERM (no hard links), fallocate with EOPNOTSUPP (no
// reserved blocks, no holes punched), lseek's SEEK_DATA with EINVAL (no map of holes). A seccomp filter, which cannot be
// taken off again: call it in a child (inChild).
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace kestrel_test {

struct RefusedCall {
  long call;             // the system call's number (__NR_...)
  int error;             // the errno it fails with
  unsigned flagBit = 0;  // only when this bit is set in the low half of argument `flagArg`; 0: always
  unsigned flagArg = 0;
  bool exact = false;  // only when the low half of argument `flagArg` is `flagBit` itself
};

// False when the filter cannot be set (a kernel without seccomp).
inline bool refuseCalls(std::initializer_list<RefusedCall> refused) {
  const auto low = [](unsigned arg) {
    return static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * arg + (__BYTE_ORDER == __BIG_ENDIAN ? 4 : 0));
  };
  std::vector<sock_filter> program;
  for (const RefusedCall& r : refused) {
    const auto failWith =
        static_cast<unsigned>(SECCOMP_RET_ERRNO | (static_cast<unsigned>(r.error) & SECCOMP_RET_DATA));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    if (r.flagBit == 0 && !r.exact) {
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(r.call), 0, 1));
    } else {
      program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(r.call), 0, 3));
      program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low(r.flagArg)));
      program.push_back(BPF_JUMP(BPF_JMP | (r.exact ? BPF_JEQ : BPF_JSET) | BPF_K, r.flagBit, 0, 1));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, failWith));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

// lseek(2) with SEEK_DATA fails with EINVAL, as where the file system keeps no map of holes
// (SEEK_HOLE then fails too).
inline bool refuseHoleMaps() {
  return refuseCalls({{__NR_lseek, EINVAL, SEEK_DATA, 2, true}, {__NR_lseek, EINVAL, SEEK_HOLE, 2, true}});
}

// open(2) and openat(2) with O_TMPFILE fail with `error`, as where the file system has no unnamed
// files (EOPNOTSUPP; EISDIR from a kernel that does not know the flag).
inline bool refuseUnnamedFiles(int error = EOPNOTSUPP) {
  // O_TMPFILE is a bit of its own together with O_DIRECTORY; the bit alone is looked at.
  constexpr unsigned kTmpfileBit = O_TMPFILE & ~O_DIRECTORY;
  return refuseCalls({{__NR_openat, error, kTmpfileBit, 2}, {__NR_open, error, kTmpfileBit, 1}});
}

}  // namespace kestrel_test
