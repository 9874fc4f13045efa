// Makes the calling process's file systems behave as one without unnamed files: open(2) with
// O_TMPFILE fails with EOPNOTSUPP, as on vfat or an older NFS. A seccomp filter, which cannot be
// taken off again: call it in a child (inChild).
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

namespace kestrel_test {

// False when the filter cannot be set (a kernel without seccomp).
inline bool refuseUnnamedFiles() {
  // O_TMPFILE is a bit of its own together with O_DIRECTORY; the bit alone is what is looked at.
  constexpr unsigned kTmpfileBit = O_TMPFILE & ~O_DIRECTORY;
  // The low half of the flags argument of openat.
  constexpr unsigned kFlags = offsetof(seccomp_data, args[2]) + (__BYTE_ORDER == __BIG_ENDIAN ? 4 : 0);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlags),
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpfileBit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace kestrel_test
