// Text Search: the page moved to the next place where a typed text occurs in the stored file
// (the letters a-z match A-Z), or the bytes of an answer such as "&H4D 5A", wrapping around to the
// start of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace forms {
class Form;
}

namespace hexcraft {

class FrmEditFile;

inline constexpr std::string_view kSearchPrompt = "Search For What String?";
inline constexpr std::string_view kSearchTitle = "Text Search";
inline constexpr std::string_view kNoMatch = "No Match Found!";

// The status text while the search is at position `p` (blanks after it wipe out a longer
// number shown before).
std::string searchingText(int64_t p);

// The click of cmdTextSearch; `status` is the status window. On a match the page starts at it
// with the cursor on its first byte; without one the page and its changes stay as they were.
void textSearchCommand(FrmEditFile& editor, forms::Form& status);

}  // namespace hexcraft
