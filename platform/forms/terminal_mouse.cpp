#include "forms/terminal_mouse.h"

namespace forms {

namespace {

// Terminal button bits: the low two give the button (0 left, 1 middle, 2 right, 3 none or a
// legacy release), then Shift, Meta, Ctrl, motion and wheel.
constexpr int kButtonBits = 3;
constexpr int kShiftBit = 4;
constexpr int kMetaBit = 8;
constexpr int kCtrlBit = 16;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;
constexpr int kExtraButtonBit = 128;
// Larger numbers belong to no terminal anyone uses; they would only overflow.
constexpr int kLargest = 1 << 20;
constexpr int kLegacyOffset = 32;

}  // namespace

void TerminalMouse::begin(Encoding encoding) {
  encoding_ = encoding;
  values_[0] = values_[1] = values_[2] = 0;
  count_ = 0;
  digits_ = false;
  release_ = false;
  done_ = false;
}

TerminalMouse::Step TerminalMouse::feed(char32_t ch) {
  if (encoding_ == Encoding::Legacy) {
    if (ch < kLegacyOffset || ch > 0xFF) return Step::Invalid;
    values_[count_++] = static_cast<int>(ch) - kLegacyOffset;
    if (count_ < 3) return Step::More;
    // Columns and rows come counted from 1, as in the SGR form.
    done_ = true;
    return Step::Done;
  }
  if (ch >= U'0' && ch <= U'9') {
    int& value = values_[count_];
    value = value * 10 + static_cast<int>(ch - U'0');
    if (value > kLargest) return Step::Invalid;
    digits_ = true;
    return Step::More;
  }
  if (!digits_) return Step::Invalid;
  if (ch == U';' && count_ < 2) {
    ++count_;
    digits_ = false;
    return Step::More;
  }
  if ((ch == U'M' || ch == U'm') && count_ == 2) {
    release_ = ch == U'm';
    done_ = true;
    return Step::Done;
  }
  return Step::Invalid;
}

std::optional<MouseInput> TerminalMouse::finish(const TerminalLayout& layout) {
  if (!done_) return std::nullopt;
  done_ = false;
  const int code = values_[0];
  const int y = values_[2] - 1;
  const int x = values_[1] - 1;
  int shift = 0;
  if (code & kShiftBit) shift |= kShiftMask;
  if (code & kCtrlBit) shift |= kCtrlMask;
  if (code & kMetaBit) shift |= kAltMask;
  const int low = code & kButtonBits;
  const auto at = layout.toScreen(y, x);
  auto make = [&](MouseAction action, int button, ScreenCell cell) {
    return MouseInput{action, button, cell.row, cell.col, shift};
  };

  if (code & kExtraButtonBit) return std::nullopt;
  if (code & kWheelBit) {
    // Wheels step without a release; 2 and 3 are the sideways wheel.
    if (release_ || low > 1 || !at) return std::nullopt;
    return make(low == 0 ? MouseAction::WheelUp : MouseAction::WheelDown, 0, *at);
  }
  if (code & kMotionBit) {
    if (!at) return std::nullopt;
    return make(MouseAction::Move, held_, *at);
  }
  // The PC numbers the buttons left 1, right 2, middle 3.
  static constexpr int kPcButton[] = {1, 3, 2, 0};
  const bool legacyRelease = encoding_ == Encoding::Legacy && low == 3;
  if (release_ || legacyRelease) {
    const int button = legacyRelease ? held_ : kPcButton[low];
    if (button == 0) return std::nullopt;
    const bool held = held_ == button;
    if (held) held_ = 0;
    const auto near = held ? layout.toScreenClamped(y, x) : at;
    if (!near) return std::nullopt;
    return make(MouseAction::Release, button, *near);
  }
  const int button = kPcButton[low];
  if (button == 0 || !at) return std::nullopt;
  held_ = button;
  return make(MouseAction::Press, button, *at);
}

}  // namespace forms
