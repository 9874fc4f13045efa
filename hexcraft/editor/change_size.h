// Change Size: the edited file made longer (the new bytes are zero) or shorter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {
class Form;
}

namespace hexcraft {

class FrmEditFile;

inline constexpr std::string_view kChangeSizeTitle = "Jump";
inline constexpr std::string_view kExpandStartText = "Expanding File... 0% Complete  ";
inline constexpr std::string_view kExpandDoneText = "Expanding File... 100% Complete ";
inline constexpr std::string_view kExpandFailed = "Error expanding file.";
inline constexpr std::string_view kTruncateFailed = "Error truncating file.";
inline constexpr std::string_view kChangeSizeErrorTitle = "Error Reported!";

// "Change To What Size (currently 1000)?"
std::string changeSizePrompt(int64_t fileSize);

// The click of cmdChangeSize; `status` is the status window.
//
// The page is saved or dropped first ("Save Block?"); an answer that is no positive number
// changes nothing in the file. A longer file gets its new bytes as a hole that reads as zero
// bytes, so even a size past 2 GiB takes no time and no disk space. After a failure the editor
// knows the file at the length it really has.
void changeSizeCommand(FrmEditFile& editor, forms::Form& status);

}  // namespace hexcraft
