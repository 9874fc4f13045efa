// The notice line that every program of the suite shows under its banner and in its About box.
#pragma once

#include <string_view>

#include "suite_version.h"

namespace forms {

inline constexpr std::string_view kSuiteNotice = KESTREL_COPYRIGHT;

}  // namespace forms
