// The notice line that every program of the suite shows under its banner and in its About box.
#pragma once

#include <string_view>

namespace forms {

inline constexpr std::string_view kSuiteNotice = "Copyright (C) 1994 Kestrel Software.  All rights reserved.";

}  // namespace forms
