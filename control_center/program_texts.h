// The fixed texts of the Kestrel Control Center: its title, banner, notice, the titles of its
// boxes and the description panel's texts.
#pragma once

#include <string_view>

#include "suite_notice.h"
#include "suite_version.h"

namespace control_center {

// The name the fatal-error line begins with.
inline constexpr std::string_view kProgramName = "Kestrel Control Center";
inline constexpr std::string_view kProgramTitle = "Kestrel Control Center " KESTREL_SHOWN_VERSION;
// The title, 10 blanks, the release date.
inline constexpr std::string_view kBannerLine =
    "Kestrel Control Center " KESTREL_SHOWN_VERSION "          November 1, 1994";
// The notice under the banner; the same wording as the suite's other programs.
inline constexpr std::string_view kNoticeLine = forms::kSuiteNotice;
inline constexpr std::string_view kErrorBoxTitle = "Kestrel Control Center Error!";
inline constexpr std::string_view kLineBreak = "\r\n";

// The option prompt of the tools that take options.
inline constexpr std::string_view kOptionPrompt = "Please Enter Command Line Options:";
// The box shown when a tool's program file is not beside the Control Center; its title is the
// tool path followed by kMissingToolTitleTail.
inline constexpr std::string_view kMissingToolText = "Cannot Chain To Executable!";
inline constexpr std::string_view kMissingToolTitleTail = " Non-Existant!";

}  // namespace control_center
