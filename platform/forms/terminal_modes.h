// Which of the terminal's modes were on before the forms screen came, so that they are given back
// as they were.
//
// The forms screen changes DEC private modes of the terminal: xterm's "Alt sends Esc" (1036), the
// mouse modes (1000, 1002, 1003, 1006), and through the terminal description the cursor keys'
// application mode (1), the cursor's blinking (12) and its visibility (25). Before it does, the
// adapter asks the terminal about each of them (DECRQM, "ESC [ ? n $ p"; the terminal answers
// "ESC [ ? n ; v $ y", v 1 set, 2 reset) and then for its device attributes (DA1, "ESC [ c"),
// which every terminal answers: the answers to the modes come before that one, so the wait ends
// with it rather than after a time. A terminal that does not know DECRQM only answers DA1, and one
// that answers nothing at all is given up on after a short wait.
//
// Giving back then sets again each mode the terminal said was set and resets each it said was
// reset; of the modes it did not tell about, those the forms screen turned on itself are turned
// off, those of the terminal description are left to its strings.
//
// Bytes that arrive meanwhile and are no answer (keys typed before the forms screen came) are
// kept in order, to be read as input afterwards. This class knows nothing of any screen library,
// so it is tested directly.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class TerminalModes {
 public:
  // The modes the forms screen changes itself and the adapter gives back before the screen
  // library lets the terminal go: Alt sends Esc, and with `mouse` the mouse modes.
  static std::vector<int> ownModes(bool mouse);
  // The modes the terminal description's own strings change (cursor keys, blinking, visibility),
  // given back after the screen library has let the terminal go.
  static std::vector<int> descriptionModes();

  explicit TerminalModes(std::vector<int> modes);

  // The bytes that ask the terminal about every mode, then for its device attributes.
  std::string query() const;

  // Takes bytes read from the terminal. True once the device attributes' answer has come: every
  // answer the terminal gives has come then.
  bool feed(std::string_view bytes);
  bool done() const { return done_; }

  // The bytes that were no answer, in the order they came; at the end (done, or the wait given
  // up) also those held back as the possible start of an answer.
  std::string takeOtherInput(bool end);

  // What the terminal said of `mode`: true set, false reset, nullopt no answer (or one that
  // tells nothing: unknown, or permanently so).
  std::optional<bool> answer(int mode) const;

  // What giving back does with a mode the terminal told nothing of.
  enum class Unanswered { Reset, Untouched };
  // The bytes that give `modes` back: each answered mode set or reset as it was, every reset
  // before every set.
  std::string restore(std::span<const int> modes, Unanswered unanswered) const;

 private:
  void endSequence();

  struct Answer {
    int mode;
    bool set;
  };
  std::vector<int> modes_;
  std::vector<Answer> answers_;
  std::string held_;   // bytes that may be the start of an answer
  std::string other_;  // bytes that are no answer
  bool done_ = false;
};

}  // namespace forms
