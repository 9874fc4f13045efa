#include "headless_display.h"

namespace forms {

void HeadlessDisplay::key(int keyCode, int shift, int charCode) {
  queue_.push_back(KeyInput{keyCode, shift, charCode});
}

void HeadlessDisplay::type(std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    int code = 0;
    // Both "a" and "A" get key code 65, and only "A" carries the shift bit. Other characters, such
    // as ".", have key code 0 and are known by their character alone.
    if (c >= 'a' && c <= 'z') code = c - 'a' + 'A';
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') code = c;
    int shift = (c >= 'A' && c <= 'Z') ? kShiftMask : 0;
    queue_.push_back(KeyInput{code, shift, c});
  }
}

void HeadlessDisplay::mouse(MouseAction action, int row, int col, int button, int shift) {
  queue_.push_back(MouseInput{action, button, row, col, shift});
}

void HeadlessDisplay::click(int row, int col, int button) {
  mouse(MouseAction::Press, row, col, button);
  mouse(MouseAction::Release, row, col, button);
}

std::string HeadlessDisplay::row(int r) const {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c) s += static_cast<char>(image_.at(r, c).ch);
  return s;
}

std::string HeadlessDisplay::plainRow(int r) const {
  std::string s = row(r);
  for (char& ch : s) {
    // The cast matters: where char is signed, codes from 0x80 up would be negative and match none
    // of these cases.
    switch (static_cast<unsigned char>(ch)) {
      case 0xDA:
      case 0xBF:
      case 0xC0:
      case 0xD9:
      case 0xC9:
      case 0xBB:
      case 0xC8:
      case 0xBC:
      case 0xC3:
      case 0xB4: ch = '+'; break;
      case 0xC4: ch = '-'; break;
      case 0xCD: ch = '='; break;
      case 0xB3:
      case 0xBA: ch = '|'; break;
      case 0x10: ch = '>'; break;
      case 0x11: ch = '<'; break;
      default: break;
    }
  }
  return s;
}

std::vector<std::string> HeadlessDisplay::rows() const {
  std::vector<std::string> out;
  for (int r = 0; r < kScreenRows; ++r) out.push_back(row(r));
  return out;
}

namespace {
// Only the low four bits count, so foreRow can pass a whole attribute: 0x1F gives "F" there and
// "1" in backRow, which shifts first.
char hexDigit(int v) { return "0123456789ABCDEF"[v & 15]; }
}  // namespace

std::string HeadlessDisplay::foreRow(int r) const {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c) s += hexDigit(image_.at(r, c).attr);
  return s;
}

std::string HeadlessDisplay::backRow(int r) const {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c) s += hexDigit(image_.at(r, c).attr >> 4);
  return s;
}

std::string HeadlessDisplay::dataRow(int r) const {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c) s += image_.at(r, c).data ? 'd' : ' ';
  return s;
}

std::string HeadlessDisplay::underlineRow(int r) const {
  std::string s;
  for (int c = 0; c < kScreenCols; ++c) s += image_.at(r, c).underline ? '_' : ' ';
  return s;
}

std::pair<int, int> HeadlessDisplay::find(std::string_view text) const {
  for (int r = 0; r < kScreenRows; ++r) {
    // Each row is searched alone, so a text that runs on into the next row is not found.
    auto pos = row(r).find(text);
    if (pos != std::string::npos) return {r, static_cast<int>(pos)};
  }
  return {-1, -1};
}

void HeadlessDisplay::present(const ScreenImage& image) {
  image_ = image;
  ++presents_;
}

// The timeout is ignored. The idle callback runs first and may fill the queue, in which case its
// event is returned by this same call.
std::optional<InputEvent> HeadlessDisplay::waitInput(std::chrono::milliseconds) {
  if (queue_.empty() && onIdle) onIdle();
  if (queue_.empty()) {
    // With the limit at 200, the 200th empty poll in a row throws. The counter is reset before
    // that, so a caller that catches the exception starts a full count again, and any delivered
    // event resets it too.
    if (exhaustedAfter > 0 && ++emptyPolls_ >= exhaustedAfter) {
      emptyPolls_ = 0;
      throw InputExhausted();
    }
    return std::nullopt;
  }
  emptyPolls_ = 0;
  InputEvent e = queue_.front();
  queue_.pop_front();
  return e;
}

void HeadlessDisplay::suspend() {
  suspended_ = true;
  ++suspends_;
}

void HeadlessDisplay::resume() { suspended_ = false; }

}  // namespace forms
