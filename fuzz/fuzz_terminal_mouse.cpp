// libFuzzer target: the mouse report decoder on arbitrary bytes, read as the terminal adapter
// reads them. The first two bytes give the terminal's rows and columns; then wherever the bytes
// hold a report prefix ("ESC [ <" or "ESC [ M") a report begins and the characters after it are
// fed one by one until the report is done (and its event taken) or a character belongs to no
// report (which is read as a key again, so it may start the next report). A byte 0xFF outside a
// report resizes the terminal to the two bytes after it; inside one, it makes the four bytes after
// it one wide character. Every event must lie on the 80 x 25 screen with a PC button.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "forms/terminal_layout.h"
#include "forms/terminal_mouse.h"

namespace {

constexpr uint8_t kEscape = 0xFF;

void check(const forms::MouseInput& m, const forms::TerminalMouse& mouse) {
  if (m.row < 0 || m.row >= forms::kScreenRows || m.col < 0 || m.col >= forms::kScreenCols) std::abort();
  if ((m.shift & ~(forms::kShiftMask | forms::kCtrlMask | forms::kAltMask)) != 0) std::abort();
  switch (m.action) {
    case forms::MouseAction::Press:
    case forms::MouseAction::Release:
      if (m.button < 1 || m.button > 3) std::abort();
      break;
    case forms::MouseAction::Move:
      if (m.button < 0 || m.button > 3) std::abort();
      break;
    case forms::MouseAction::WheelUp:
    case forms::MouseAction::WheelDown:
      if (m.button != 0) std::abort();
      break;
  }
  if (mouse.heldButton() < 0 || mouse.heldButton() > 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  forms::TerminalLayout layout(data[0], data[1]);
  forms::TerminalMouse mouse;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t pos = 2;
  while (pos < size) {
    if (data[pos] == kEscape) {
      if (pos + 2 >= size) break;
      layout = forms::TerminalLayout(data[pos + 1], data[pos + 2]);
      pos += 3;
      continue;
    }
    const auto rest = bytes.substr(pos);
    forms::TerminalMouse::Encoding encoding{};
    if (rest.starts_with(forms::TerminalMouse::kSgrPrefix)) {
      encoding = forms::TerminalMouse::Encoding::Sgr;
    } else if (rest.starts_with(forms::TerminalMouse::kLegacyPrefix)) {
      encoding = forms::TerminalMouse::Encoding::Legacy;
    } else {
      ++pos;  // a key
      continue;
    }
    pos += 3;
    mouse.begin(encoding);
    while (pos < size) {
      char32_t ch = data[pos];
      std::size_t length = 1;
      if (data[pos] == kEscape) {
        if (pos + 5 > size) return 0;
        uint32_t value = 0;
        std::memcpy(&value, data + pos + 1, sizeof value);
        ch = value;
        length = 5;
      }
      const auto step = mouse.feed(ch);
      if (step == forms::TerminalMouse::Step::Invalid) break;  // the character is a key again
      pos += length;
      if (step == forms::TerminalMouse::Step::Done) {
        if (const auto event = mouse.finish(layout)) check(*event, mouse);
        break;
      }
    }
  }
  return 0;
}
