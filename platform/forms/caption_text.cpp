/*
 * Parses captions and fits text into a given number of columns, counting one byte as one cell.
 * showCaption() is the single place where marks are read; accessKeyOf() takes its letter from that
 * result, so the key and the highlighted letter agree.
 */
#include "caption_text.h"

namespace forms {

ShownCaption showCaption(std::string_view caption, bool marks) {
  ShownCaption out;
  if (!marks) {
    out.text = caption;
    return out;
  }
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    // "Save &As" gives "Save As" with index 5. Only the first mark sets the index, later ones are
    // just removed, and an "&" at the very end is shown.
    if (c == '&' && i + 1 < caption.size()) {
      ++i;
      if (caption[i] != '&' && out.accessIndex < 0) out.accessIndex = static_cast<int>(out.text.size());
      out.text += caption[i];
    } else {
      out.text += c;
    }
  }
  return out;
}

char accessKeyOf(std::string_view caption) {
  ShownCaption s = showCaption(caption);
  if (s.accessIndex < 0) return 0;
  char c = s.text[static_cast<std::size_t>(s.accessIndex)];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c;
}

std::vector<std::string> splitLines(std::string_view text) {
  // Starting with one line makes an empty text yield one empty line; a break at the end likewise
  // adds an empty last line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

std::vector<std::string> wrapLine(std::string_view line, int width) {
  std::vector<std::string> out;
  if (width <= 0) return out;
  auto w = static_cast<std::size_t>(width);
  while (line.size() > w) {
    // The search includes position w, so a blank right after a full piece counts: "one two three"
    // at width 7 gives "one two" and "three".
    std::size_t cut = line.rfind(' ', w);
    // Cutting at a blank in position 0 would yield an empty piece, so that case is cut hard.
    if (cut == std::string_view::npos || cut == 0) {
      out.emplace_back(line.substr(0, w));
      line.remove_prefix(w);
    } else {
      out.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut + 1);
    }
  }
  out.emplace_back(line);
  return out;
}

std::string shortenKeepingEnd(std::string_view text, int width) {
  if (width <= 0) return {};
  const auto w = static_cast<std::size_t>(width);
  if (text.size() <= w) return std::string(text);
  constexpr std::string_view kMark = "...";
  const bool drivePath = text.size() > 3 && text[1] == ':' && text[2] == '\\';
  if (drivePath && w > 6) {
    // "C:\..." then the longest run of whole folders at the end that fits.
    const std::size_t room = w - 6;
    // The first backslash whose tail fits gives the longest tail: "C:\DATA\SUB\FILE.TXT" at width
    // 18 has room 12, so the 13-character tail fails and "C:\...\FILE.TXT" results.
    for (std::size_t pos = text.find('\\', 3); pos != std::string_view::npos; pos = text.find('\\', pos + 1))
      if (text.size() - pos <= room)
        return std::string(text.substr(0, 3)) + std::string(kMark) + std::string(text.substr(pos));
  }
  // No room for the mark plus text, so the bare end is returned.
  if (w <= kMark.size()) return std::string(text.substr(text.size() - w));
  return std::string(kMark) + std::string(text.substr(text.size() - (w - kMark.size())));
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace forms
