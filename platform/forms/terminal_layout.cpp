#include "forms/terminal_layout.h"

#include <algorithm>
#include <utility>

namespace forms {

TerminalLayout::TerminalLayout(int terminalRows, int terminalCols)
    : rows_(std::max(terminalRows, 0)), cols_(std::max(terminalCols, 0)) {}

std::optional<ScreenCell> TerminalLayout::toScreen(int y, int x) const {
  if (!fits()) return std::nullopt;
  const int row = y - top();
  const int col = x - left();
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) return std::nullopt;
  return ScreenCell{row, col};
}

std::optional<ScreenCell> TerminalLayout::toScreenClamped(int y, int x) const {
  if (!fits()) return std::nullopt;
  return ScreenCell{std::clamp(y - top(), 0, kScreenRows - 1), std::clamp(x - left(), 0, kScreenCols - 1)};
}

std::vector<std::string> TerminalLayout::enlargeMessage() const {
  const auto width = static_cast<std::size_t>(std::max(cols_, 1));
  // Words, with the two sizes ("80 x 25", "(now 60 x 20)") kept whole while they fit a line.
  std::vector<std::string> words;
  const auto add = [&](const std::string& phrase) {
    if (phrase.size() <= width) {
      words.push_back(phrase);
      return;
    }
    for (std::size_t pos = 0; pos < phrase.size();) {
      const auto end = std::min(phrase.find(' ', pos), phrase.size());
      words.push_back(phrase.substr(pos, end - pos));
      pos = end + 1;
    }
  };
  for (const char* word : {"Please", "enlarge", "the", "terminal", "to", "at", "least"}) add(word);
  add(std::to_string(kScreenCols) + " x " + std::to_string(kScreenRows));
  add("(now " + std::to_string(cols_) + " x " + std::to_string(rows_) + ")");
  // Break between words; a word longer than the width is cut.
  std::vector<std::string> lines;
  std::string line;
  for (std::string word : words) {
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::exchange(line, {}));
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(std::exchange(line, word));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace forms
