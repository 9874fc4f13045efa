// libFuzzer target: names as the shell and the forms hand them over, through path resolution,
// the ~N tags, SplitPath, search specs and mask matching, inside a real folder of awkward names
// (services/test_support/name_checks.h says what is checked). A check that fails aborts with what failed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "name_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const kestrel::fuzz::AwkwardFolder folder;
  // A name or a path is short; a longer input only makes each check slower.
  if (size > 4096) return 0;
  const std::string problem =
      kestrel::fuzz::namesProblem(std::string_view(reinterpret_cast<const char*>(data), size), folder);
  if (!problem.empty()) {
    std::fprintf(stderr, "names: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
