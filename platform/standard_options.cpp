#include "standard_options.h"

#include <cstdio>
#include <string>

#include "suite_version.h"

namespace platform {

std::optional<int> answerStandardOption(int argc, const char* const* argv, const ProgramDescription& program) {
  if (argc != 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view word = argv[1];
  std::string text;
  if (word == "--help") {
    text = program.help;
  } else if (word == "--version") {
    text = std::string(program.name) + " (Kestrel) " KESTREL_RELEASE "\n";
  } else {
    return std::nullopt;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace platform
