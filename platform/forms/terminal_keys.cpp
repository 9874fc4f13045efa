#include "forms/terminal_keys.h"

#include <array>
#include <utility>

#include "cp437.h"

namespace forms {

namespace {

struct NamedKey {
  std::string_view capability;
  int keyCode;
  int shift;
};

// Capabilities of the standard terminfo set.
constexpr std::array kStandardKeys{
    NamedKey{"kcuu1", key::Up, 0},
    NamedKey{"kcud1", key::Down, 0},
    NamedKey{"kcub1", key::Left, 0},
    NamedKey{"kcuf1", key::Right, 0},
    NamedKey{"khome", key::Home, 0},
    NamedKey{"kend", key::End, 0},
    NamedKey{"kpp", key::PageUp, 0},
    NamedKey{"knp", key::PageDown, 0},
    NamedKey{"kich1", key::Insert, 0},
    NamedKey{"kdch1", key::Delete, 0},
    NamedKey{"kbs", key::Backspace, 0},
    NamedKey{"kent", key::Enter, 0},
    NamedKey{"kcbt", key::Tab, kShiftMask},
    // The keypad's corners when the terminal reports them as keys of their own.
    NamedKey{"ka1", key::Home, 0},
    NamedKey{"ka3", key::PageUp, 0},
    NamedKey{"kc1", key::End, 0},
    NamedKey{"kc3", key::PageDown, 0},
    // Shifted keys.
    NamedKey{"kri", key::Up, kShiftMask},
    NamedKey{"kind", key::Down, kShiftMask},
};

// Extended capabilities (ncurses' user-defined names): the bare name is the shifted key, a digit
// after it is the xterm modifier ("kDN5" is Ctrl+Down).
constexpr std::array kModifiedKeys{
    NamedKey{"kUP", key::Up, 0},      NamedKey{"kDN", key::Down, 0},      NamedKey{"kLFT", key::Left, 0},
    NamedKey{"kRIT", key::Right, 0},  NamedKey{"kHOM", key::Home, 0},     NamedKey{"kEND", key::End, 0},
    NamedKey{"kPRV", key::PageUp, 0}, NamedKey{"kNXT", key::PageDown, 0}, NamedKey{"kIC", key::Insert, 0},
    NamedKey{"kDC", key::Delete, 0},
};

// terminfo numbers function keys on: kf1-kf12 plain, then twelve each with Shift, Ctrl,
// Ctrl+Shift, Alt and Alt+Shift (the last group stops at kf63).
constexpr int kFunctionKeyCount = 63;
constexpr std::array kFunctionKeyGroups{0,        kShiftMask,           kCtrlMask, kCtrlMask | kShiftMask,
                                        kAltMask, kAltMask | kShiftMask};

std::optional<int> parseNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

int shiftFromXtermModifier(int modifier) {
  if (modifier < 2 || modifier > 8) return 0;
  const int bits = modifier - 1;  // xterm: 1 Shift, 2 Alt, 4 Ctrl
  int shift = 0;
  if (bits & 1) shift |= kShiftMask;
  if (bits & 2) shift |= kAltMask;
  if (bits & 4) shift |= kCtrlMask;
  return shift;
}

std::optional<KeyInput> keyForCapability(std::string_view capability) {
  for (const auto& k : kStandardKeys) {
    if (k.capability == capability) {
      // Backspace and Enter type their control character whichever way the terminal sent them.
      int charCode = 0;
      if (k.keyCode == key::Backspace) charCode = 8;
      if (k.keyCode == key::Enter) charCode = 13;
      return KeyInput{k.keyCode, k.shift, charCode};
    }
  }
  for (const auto& k : kModifiedKeys) {
    if (!capability.starts_with(k.capability)) continue;
    const auto rest = capability.substr(k.capability.size());
    if (rest.empty()) return KeyInput{k.keyCode, kShiftMask, 0};
    if (rest.size() != 1) continue;
    const int shift = shiftFromXtermModifier(rest[0] - '0');
    if (shift == 0) return std::nullopt;
    return KeyInput{k.keyCode, shift, 0};
  }
  if (capability.starts_with("kf")) {
    const auto n = parseNumber(capability.substr(2));
    if (!n || *n < 1 || *n > kFunctionKeyCount) return std::nullopt;
    const int index = *n - 1;
    return KeyInput{key::F1 + index % 12, kFunctionKeyGroups[static_cast<std::size_t>(index / 12)], 0};
  }
  return std::nullopt;
}

std::vector<std::string> knownKeyCapabilities() {
  std::vector<std::string> names;
  for (const auto& k : kStandardKeys) names.emplace_back(k.capability);
  for (const auto& k : kModifiedKeys) {
    names.emplace_back(k.capability);
    for (char m = '3'; m <= '8'; ++m) names.push_back(std::string(k.capability) + m);
  }
  for (int n = 1; n <= kFunctionKeyCount; ++n) names.push_back("kf" + std::to_string(n));
  return names;
}

std::vector<KeySequence> xtermKeySequences() {
  std::vector<KeySequence> out;
  const std::string csi = "\x1b[";
  // Keys whose sequence ends in a letter: "\e[A" or "\eOA" plain, "\e[1;5A" with modifiers.
  const std::array<std::pair<char, int>, 10> letterKeys{{{'A', key::Up},
                                                         {'B', key::Down},
                                                         {'C', key::Right},
                                                         {'D', key::Left},
                                                         {'H', key::Home},
                                                         {'F', key::End},
                                                         {'P', key::F1},
                                                         {'Q', key::F1 + 1},
                                                         {'R', key::F1 + 2},
                                                         {'S', key::F1 + 3}}};
  for (const auto& [final, code] : letterKeys) {
    if (code < key::F1) out.push_back({csi + final, {code, 0, 0}});
    out.push_back({std::string("\x1bO") + final, {code, 0, 0}});
    for (int m = 2; m <= 8; ++m) {
      out.push_back({csi + "1;" + std::to_string(m) + final, {code, shiftFromXtermModifier(m), 0}});
    }
  }
  // Keys whose sequence ends in "~": "\e[5~" plain, "\e[5;2~" with modifiers.
  const std::array<std::pair<int, int>, 22> tildeKeys{
      {{1, key::Home},     {2, key::Insert},  {3, key::Delete},  {4, key::End},      {5, key::PageUp},
       {6, key::PageDown}, {7, key::Home},    {8, key::End},     {11, key::F1},      {12, key::F1 + 1},
       {13, key::F1 + 2},  {14, key::F1 + 3}, {15, key::F1 + 4}, {17, key::F1 + 5},  {18, key::F1 + 6},
       {19, key::F1 + 7},  {20, key::F1 + 8}, {21, key::F1 + 9}, {23, key::F1 + 10}, {24, key::F1 + 11},
       {25, key::F1 + 2},  {26, key::F1 + 3}}};
  for (const auto& [number, code] : tildeKeys) {
    // 25 and 26 are Shift+F3 and Shift+F4 on the Linux console; they carry no modifiers.
    if (number >= 25) {
      out.push_back({csi + std::to_string(number) + "~", {code, kShiftMask, 0}});
      continue;
    }
    out.push_back({csi + std::to_string(number) + "~", {code, 0, 0}});
    for (int m = 2; m <= 8; ++m) {
      out.push_back(
          {csi + std::to_string(number) + ";" + std::to_string(m) + "~", {code, shiftFromXtermModifier(m), 0}});
    }
  }
  out.push_back({csi + "Z", {key::Tab, kShiftMask, 0}});
  // The Linux console's F1-F5.
  for (int i = 0; i < 5; ++i) {
    out.push_back({csi + "[" + static_cast<char>('A' + i), {key::F1 + i, 0, 0}});
  }
  return out;
}

std::optional<KeyInput> keyForCharacter(char32_t ch) {
  switch (ch) {
    case 0: return KeyInput{key::Space, kCtrlMask, 0};
    case 8:
    case 127: return KeyInput{key::Backspace, 0, 8};
    case 9: return KeyInput{key::Tab, 0, 9};
    case 10:
    case 13: return KeyInput{key::Enter, 0, 13};
    case 27: return KeyInput{key::Escape, 0, 27};
    case U' ': return KeyInput{key::Space, 0, ' '};
    default: break;
  }
  if (ch >= 1 && ch <= 26) return KeyInput{key::A + static_cast<int>(ch) - 1, kCtrlMask, 0};
  if (ch < 32) return std::nullopt;
  const int c = static_cast<int>(ch);
  if (ch >= U'a' && ch <= U'z') return KeyInput{c - 32, 0, c};
  if (ch >= U'A' && ch <= U'Z') return KeyInput{c, kShiftMask, c};
  if (ch >= U'0' && ch <= U'9') return KeyInput{c, 0, c};
  if (ch < 127) return KeyInput{0, 0, c};
  // Alt+letter with the eighth bit set, as xterm sends it while it does not send Esc for Alt.
  const std::optional<KeyInput> meta = ch >= 0xA0 && ch <= 0xFF ? altKeyForCharacter(ch - 0x80) : std::nullopt;
  const auto cp = platform::unicodeToCp437(ch);
  if (!cp || *cp == 0) return meta;
  KeyInput typed{0, 0, *cp};
  if (meta) {
    typed.metaKeyCode = meta->keyCode;
    typed.metaShift = meta->shift;
  }
  return typed;
}

std::optional<KeyInput> altKeyForCharacter(char32_t ch) {
  const int c = static_cast<int>(ch);
  if (ch >= U'a' && ch <= U'z') return KeyInput{c - 32, kAltMask, 0};
  if (ch >= U'A' && ch <= U'Z') return KeyInput{c, kAltMask | kShiftMask, 0};
  if (ch >= U'0' && ch <= U'9') return KeyInput{c, kAltMask, 0};
  return std::nullopt;
}

}  // namespace forms
