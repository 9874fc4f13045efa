#include "text_screen.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string>

#include "cp437.h"

namespace platform {

namespace {

bool localeIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

TextScreen::TextScreen(std::FILE* out) : out_(out), utf8_(localeIsUtf8()) {}

TextScreen::TextScreen(std::FILE* out, bool utf8) : out_(out), utf8_(utf8) {}

std::string TextScreen::encode(std::string_view cp437Text) const {
  if (!utf8_) return cp437ToAscii(cp437Text);
  // Tab, line feed and carriage return keep their meaning on the terminal; every other byte
  // shows its code page 437 character.
  std::string out;
  out.reserve(cp437Text.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i <= cp437Text.size(); ++i) {
    if (i == cp437Text.size() || cp437Text[i] == '\t' || cp437Text[i] == '\n' || cp437Text[i] == '\r') {
      out += cp437ToUtf8(cp437Text.substr(start, i - start));
      if (i < cp437Text.size()) out += cp437Text[i];
      start = i + 1;
    }
  }
  return out;
}

void TextScreen::send(std::string_view bytes) {
  if (bytes.size() == 1) std::fputc(bytes.front(), out_);  // a line end, mostly: cheaper alone
  else std::fwrite(bytes.data(), 1, bytes.size(), out_);
  if (!keep_) return;
  // Kept for reprint(): more than a screen's worth, bounded for a long run, cut at a line's start.
  constexpr std::size_t kKept = 16384;
  printed_.append(bytes);
  if (printed_.size() > 2 * kKept) {
    std::size_t cut = printed_.find('\n', printed_.size() - kKept);
    printed_.erase(0, cut == std::string::npos ? printed_.size() - kKept : cut + 1);
  }
}

void TextScreen::printLine(std::string_view cp437Text) {
  print(cp437Text);
  send("\n");
}

void TextScreen::printErrorLine(std::string_view cp437Text) {
  if (errors_ == nullptr) {
    printLine(cp437Text);
    return;
  }
  std::fflush(out_);
  const std::string line = encode(cp437Text) + "\n";
  std::fwrite(line.data(), 1, line.size(), errors_);
  std::fflush(errors_);
}

void TextScreen::print(std::string_view cp437Text) {
  if (cp437Text.empty()) return;
  // Printable ASCII is the same in every form.
  if (std::all_of(cp437Text.begin(), cp437Text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    send(cp437Text);
    return;
  }
  send(encode(cp437Text));
}

void TextScreen::printLiterally(std::string_view cp437Text) {
  if (cp437Text.empty()) return;
  send(utf8_ ? cp437ToUtf8(cp437Text) : cp437ToAscii(cp437Text, false));
}

void TextScreen::toColumnOne() { send("\r"); }

void TextScreen::reprint() {
  std::fwrite(printed_.data(), 1, printed_.size(), out_);
  std::fflush(out_);
}

void TextScreen::flush() { std::fflush(out_); }

}  // namespace platform
