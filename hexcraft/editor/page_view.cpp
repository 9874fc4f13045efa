#include "page_view.h"

#include "basic_text.h"
#include "editor_state.h"
#include "kestrun.h"

namespace hexcraft {

std::string buildDisplayTable() {
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(b);
  table[10] = '.';
  table[13] = '.';
  table['&'] = '.';
  return table;
}

std::string hexByte(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 15]};
}

std::string hexRowText(std::span<const uint8_t> page, int64_t pageStart, int64_t fileSize, int row) {
  std::string text = " ";
  for (int col = 0; col < EditorState::kCols; ++col) {
    const int index = EditorState::kCols * row + col;
    if (pageStart + index <= fileSize && static_cast<std::size_t>(index) < page.size()) {
      text += hexByte(page[static_cast<std::size_t>(index)]);
      text += ' ';
    } else {
      text += "   ";
    }
  }
  return text;
}

std::string characterBoxText(std::span<const uint8_t> page, int64_t pageStart, int64_t fileSize,
                             const std::string& displayTable) {
  std::string shown(page.begin(), page.end());
  shown.resize(EditorState::kPageSize, ' ');
  kestrun::TranslateText(shown, displayTable);
  std::string text;
  text.reserve(EditorState::kRows * (EditorState::kCols + 2));
  for (int row = 0; row < EditorState::kRows; ++row) {
    for (int col = 0; col < EditorState::kCols; ++col) {
      const int index = EditorState::kCols * row + col;
      text += pageStart + index <= fileSize ? shown[static_cast<std::size_t>(index)] : ' ';
    }
    text += "\r\n";
  }
  return text;
}

std::string labelNumber(int64_t n) {
  std::string text = platform::trimLeft(platform::FormatThousands(n, 13));
  if (text.size() > kNumberLabelWidth) std::erase(text, ',');
  return text;
}

PageButtons pageButtons(int64_t pageStart, int64_t fileSize) {
  PageButtons b;
  if (pageStart == 1) {
    b.up = false;
    b.down = true;
    b.jumpPointer = 12;
  }
  const bool lastPage = pageStart > fileSize - EditorState::kPageSize;
  if (lastPage) {
    b.down = false;
    b.jumpPointer = 10;
  }
  if (lastPage && pageStart < EditorState::kPageSize) b.jump = false;
  return b;
}

int64_t jumpTarget(std::string_view answer, int64_t fileSize) {
  const double value = platform::roundHalfEven(platform::readNumber(answer));
  // Comparing as doubles keeps a huge or non-numeric value from being converted at all.
  if (!(value > 0.0 && value <= static_cast<double>(fileSize))) return 0;
  return static_cast<int64_t>(value);
}

}  // namespace hexcraft
