// Keys as a terminal emulator sends them to a program (xterm's encoding, in the cursor-key mode
// the program asked for).
#pragma once

#include <vterm_keycodes.h>

#include <cstdint>

namespace e2e {

struct Key {
  VTermKey key = VTERM_KEY_NONE;  // a named key, or
  char32_t ch = 0;                // a character (when key is VTERM_KEY_NONE)
  int mods = VTERM_MOD_NONE;      // VTERM_MOD_SHIFT | VTERM_MOD_ALT | VTERM_MOD_CTRL
};

namespace keys {

inline constexpr Key Enter{VTERM_KEY_ENTER};
inline constexpr Key Esc{VTERM_KEY_ESCAPE};
inline constexpr Key Tab{VTERM_KEY_TAB};
inline constexpr Key ShiftTab{VTERM_KEY_TAB, 0, VTERM_MOD_SHIFT};
inline constexpr Key Backspace{VTERM_KEY_BACKSPACE};
inline constexpr Key Up{VTERM_KEY_UP};
inline constexpr Key Down{VTERM_KEY_DOWN};
inline constexpr Key Left{VTERM_KEY_LEFT};
inline constexpr Key Right{VTERM_KEY_RIGHT};
inline constexpr Key Home{VTERM_KEY_HOME};
inline constexpr Key End{VTERM_KEY_END};
inline constexpr Key PageUp{VTERM_KEY_PAGEUP};
inline constexpr Key PageDown{VTERM_KEY_PAGEDOWN};
inline constexpr Key Insert{VTERM_KEY_INS};
inline constexpr Key Delete{VTERM_KEY_DEL};

// Function key F1..F12.
constexpr Key F(int n) { return Key{static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n)}; }
inline constexpr Key F1 = F(1);
inline constexpr Key F4 = F(4);
inline constexpr Key F10 = F(10);

constexpr Key shift(Key k) { return Key{k.key, k.ch, k.mods | VTERM_MOD_SHIFT}; }
constexpr Key ctrl(Key k) { return Key{k.key, k.ch, k.mods | VTERM_MOD_CTRL}; }
constexpr Key alt(Key k) { return Key{k.key, k.ch, k.mods | VTERM_MOD_ALT}; }
// A typed character; ctrl('c') is Ctrl+C, alt('x') is Alt+X.
constexpr Key ch(char32_t c) { return Key{VTERM_KEY_NONE, c}; }
constexpr Key ctrl(char c) { return ctrl(ch(static_cast<char32_t>(c))); }
constexpr Key alt(char c) { return alt(ch(static_cast<char32_t>(c))); }

inline constexpr Key CtrlF4 = ctrl(F4);

}  // namespace keys
}  // namespace e2e
