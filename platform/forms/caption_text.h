// Caption text: access-key marks and line breaks.
//
// A caption marks its access key with "&" before the letter; "&&" shows one "&". Multi-line
// captions break lines at carriage return + line feed (a lone CR or LF breaks too).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace forms {

struct ShownCaption {
  std::string text;      // what is drawn, without the marks
  int accessIndex = -1;  // index into text of the access-key letter, -1 for none
};

// The caption as drawn. With `marks` false the "&" are shown as they stand.
ShownCaption showCaption(std::string_view caption, bool marks = true);

// The access key of a caption in upper case, 0 for none.
char accessKeyOf(std::string_view caption);

// The lines of a text broken at CR LF.
std::vector<std::string> splitLines(std::string_view text);

// A line broken into pieces of at most `width` characters, at the last blank that fits where
// there is one, else hard at the width. An empty line gives one empty piece.
std::vector<std::string> wrapLine(std::string_view line, int width);

// A text cut to at most `width` characters keeping its end, the cut marked with "...". A path
// that starts with a drive ("C:\") keeps the drive and loses whole folders from its start
// ("C:\...\SUB\FILE.TXT"); where even its last part does not fit that way, or the text is no
// such path, "..." stands before as much of its end as fits. A text that fits comes back as it is.
std::string shortenKeepingEnd(std::string_view text, int width);

// Upper case of a to z only.
std::string upperAscii(std::string_view s);

}  // namespace forms
