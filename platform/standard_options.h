// The two options every program of the suite answers before doing anything else: --help and
// --version. Each counts only as the whole command line, exactly as written; any other command
// line goes to the program as it always has (so "tailwipe '--help x'" filters a file of that name).
#pragma once

#include <optional>
#include <string_view>

namespace platform {

struct ProgramDescription {
  std::string_view name;  // the command, "tailwipe"
  std::string_view help;  // the usage text: command line, one line of purpose, options
};

// For "--help" prints the usage text, for "--version" "<name> (Kestrel) <version>", to standard
// output, and returns the exit status: 0, or 1 when the text could not be written. For any other
// command line prints nothing and returns nullopt.
std::optional<int> answerStandardOption(int argc, const char* const* argv, const ProgramDescription& program);

}  // namespace platform
