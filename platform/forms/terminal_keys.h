// How a terminal's keys become PC key strokes.
//
// A terminal sends a key either as a character (letters, digits, control characters) or as an
// escape sequence that terminfo names with a capability ("kcuu1" is the up arrow, "kf28" is
// Ctrl+F4, "kDN5" is Ctrl+Down). These functions turn both into KeyInputs with the PC's virtual
// key codes and shift bits; they know nothing of any screen library, so they are tested directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/display.h"

namespace forms {

// Asks xterm to send Alt+key as Esc and the key (its "metaSendsEscape"): Debian's xterm otherwise
// sends Alt+E as the 8-bit character "\u00e5". Terminals that do not know the mode ignore it. The
// setting the terminal had is given back afterwards (see TerminalModes).
inline constexpr std::string_view kAltSendsEscapeOn = "\x1b[?1036h";

// The PC shift bits for an xterm modifier parameter (the "5" of "\e[1;5S"): 2 Shift, 3 Alt,
// 4 Shift+Alt, 5 Ctrl, ..., 8 Shift+Alt+Ctrl. Anything else gives 0.
int shiftFromXtermModifier(int modifier);

// The key stroke that a terminfo key capability stands for, e.g. "kcuu1" -> Up, "kf28" -> Ctrl+F4,
// "kRIT3" -> Alt+Right, "kcbt" -> Shift+Tab. nullopt for capabilities that are no key of the PC
// keyboard. Keys decoded this way type no character (charCode 0).
std::optional<KeyInput> keyForCapability(std::string_view capability);

// Every capability name that keyForCapability knows.
std::vector<std::string> knownKeyCapabilities();

// A key sequence that xterm-like terminals send, with the key stroke it stands for.
struct KeySequence {
  std::string bytes;
  KeyInput key;
};

// The sequences of modern xterm-like terminals for cursor, editing and function keys, plain and
// with Shift/Ctrl/Alt ("\e[1;5S" Ctrl+F4, "\e[5;2~" Shift+PageUp, "\e[1~" Home, ...). A terminal
// description may lack some of them; the adapter adds the missing ones.
std::vector<KeySequence> xtermKeySequences();

// The key stroke for a character typed on its own: Enter, Tab, Esc and Backspace from their control
// characters, Ctrl+letter from the control codes 1-26, letters, digits and other characters with
// their code page 437 character code. nullopt for characters that code page 437 lacks.
// A character from U+00A0 to U+00FF that a terminal sends for Alt+letter or Alt+digit with the
// eighth bit set (Alt+E as U+00E5) carries that Alt key in metaKeyCode and metaShift; one that
// code page 437 lacks is then that Alt key alone.
std::optional<KeyInput> keyForCharacter(char32_t ch);

// The key stroke for a character that followed a lone Esc, which terminals send for Alt+character:
// Alt+letter and Alt+digit give the key code with the Alt bit and no character. nullopt when the
// character makes no Alt key (the Esc and the character then count as two key strokes).
std::optional<KeyInput> altKeyForCharacter(char32_t ch);

}  // namespace forms
