// The fixed texts that Hexcraft shows: its title, notice and the titles of its boxes.
#pragma once

#include <string_view>

#include "suite_notice.h"
#include "suite_version.h"

namespace hexcraft {

// The name the banner and the fatal-error lines begin with.
inline constexpr std::string_view kProgramName = "Hexcraft";
inline constexpr std::string_view kProgramTitle = "Hexcraft " KESTREL_SHOWN_VERSION " (Kestrel)";
// The notice under the banner; the same wording as the suite's other programs.
inline constexpr std::string_view kNoticeLine = forms::kSuiteNotice;
// The title of a box that names none of its own.
inline constexpr std::string_view kDefaultBoxTitle = "Hexcraft";
inline constexpr std::string_view kErrorBoxTitle = "Hexcraft " KESTREL_SHOWN_VERSION " Error!";
inline constexpr std::string_view kLineBreak = "\r\n";

}  // namespace hexcraft
