// Runs a program as a child process and collects what it prints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrel_test {

struct ProcessOptions {
  // The child's working folder; the parent's when empty.
  std::filesystem::path cwd;
  // "NAME=VALUE" entries set on top of the parent's environment. TZ=UTC and LC_ALL=C.UTF-8 are
  // always set first, so output and stamps do not depend on the machine.
  std::vector<std::string> environment;
  // When set, the child's largest writable file offset (RLIMIT_FSIZE). SIGXFSZ is left at its
  // default action, so a write past the limit ends the child unless the program itself keeps the
  // signal from doing so.
  std::optional<uint64_t> fileSizeLimit;
};

struct ProcessResult {
  // Standard output and standard error, interleaved as written.
  std::string output;
  // The exit status, or -1 when the child was killed by a signal.
  int exitStatus = -1;
  // The signal that ended the child, 0 when it exited.
  int signal = 0;
};

// Runs `program` with `args` (not including the program name) and waits for it to end.
ProcessResult runProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// A program of the suite built into the same folder as the running test executable.
std::filesystem::path programBesideTest(const std::string& name);

}  // namespace kestrel_test
