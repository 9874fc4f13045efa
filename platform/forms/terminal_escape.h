// Esc followed by a letter or digit as Alt+that key.
//
// Terminals send Alt+key as Esc and the key at once, and where a terminal keeps an Alt key for
// itself (a menu bar's Alt+F), the user can press Esc and then the letter. A bare Esc has jobs of
// its own (it presses a dialog's cancel button), so an Esc is held for a short time, the delay: a
// letter or digit within it makes the Alt key, anything else makes the Esc a key of its own
// followed by what came, and so does the end of the delay with nothing come. Esc twice within the
// delay is one Esc, at once. With a delay of 0 only a character read together with the Esc makes
// an Alt key, as a terminal sends it.
//
// Characters come in one at a time with the time they were read; the class knows nothing of any
// screen library or clock, so it is tested directly.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "forms/display.h"

namespace forms {

class EscapePrefix {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultDelay{500};
  static constexpr std::chrono::milliseconds kLongestDelay{10000};

  // The delay that a setting in milliseconds asks for (the environment variable
  // KESTREL_ESC_DELAY): a whole number from 0 to 10000; none or anything else gives the default.
  static std::chrono::milliseconds delayFrom(const char* setting);

  explicit EscapePrefix(std::chrono::milliseconds delay) : delay_(delay) {}

  // The key strokes that a character read at `now` completes: none (an Esc is held now), one,
  // or two (the held Esc and the character's own key).
  std::vector<KeyInput> character(char32_t ch, Clock::time_point now);
  // Input that is no character has come (a key sequence, a mouse report, a resize): the held
  // Esc, if any, is a key of its own and comes first.
  std::optional<KeyInput> interrupt();
  // Nothing has come by `now`: the held Esc once its delay is over.
  std::optional<KeyInput> expire(Clock::time_point now);
  // When the held Esc's delay is over; nullopt when no Esc is held.
  std::optional<Clock::time_point> deadline() const;
  // Forgets a held Esc (the forms screen goes).
  void clear() { heldSince_.reset(); }

 private:
  std::chrono::milliseconds delay_;
  std::optional<Clock::time_point> heldSince_;
};

}  // namespace forms
