// libFuzzer target: the key decoders on arbitrary bytes, as a terminal and its description give
// them. The input is taken whole as a terminfo capability name; then each byte, and each run of
// four bytes as one character (a wide character from the terminal), as a character typed on its
// own and as one typed after a lone Esc; and each run of four bytes as an xterm modifier. Every
// key stroke decoded must be one the toolkit can take: a PC key code and a code page 437
// character, each within a byte, shift bits within Shift, Ctrl and Alt, and a key or a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "forms/terminal_keys.h"

namespace {

void check(const std::optional<forms::KeyInput>& key) {
  if (!key) return;
  const int allShifts = forms::kShiftMask | forms::kCtrlMask | forms::kAltMask;
  if (key->keyCode < 0 || key->keyCode > 255 || key->charCode < 0 || key->charCode > 255) std::abort();
  if ((key->shift & ~allShifts) != 0) std::abort();
  if (key->keyCode == 0 && key->charCode == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto capability = forms::keyForCapability(text);
  check(capability);
  // Keys decoded from a capability type no character but Backspace's and Enter's.
  if (capability && capability->charCode != 0 && capability->charCode != 8 && capability->charCode != 13) std::abort();

  for (std::size_t i = 0; i < size; ++i) {
    const char32_t ch = data[i];
    check(forms::keyForCharacter(ch));
    check(forms::altKeyForCharacter(ch));
  }
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t value = 0;
    std::memcpy(&value, data + i, sizeof value);
    const char32_t ch = value;
    check(forms::keyForCharacter(ch));
    const auto alt = forms::altKeyForCharacter(ch);
    check(alt);
    if (alt && ((alt->shift & forms::kAltMask) == 0 || alt->charCode != 0)) std::abort();
    int modifier = 0;
    std::memcpy(&modifier, data + i, sizeof modifier);
    const int shift = forms::shiftFromXtermModifier(modifier);
    if (shift < 0 || shift > (forms::kShiftMask | forms::kCtrlMask | forms::kAltMask)) std::abort();
  }
  return 0;
}
