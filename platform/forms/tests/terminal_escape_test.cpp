#include "forms/terminal_escape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace forms {
namespace {

using std::chrono::milliseconds;

// What happens at a moment of the fake clock: a character read, a key sequence read (anything
// that is no character), or a look with nothing read.
struct Step {
  int atMs;
  char32_t ch;  // kSequence: a key sequence; kNothing: nothing read
};
constexpr char32_t kSequence = 0xFFFFFFFF;
constexpr char32_t kNothing = 0xFFFFFFFE;

std::string name(const KeyInput& k) {
  if (k.keyCode == key::Escape && k.shift == 0) return "Esc";
  std::string out;
  if (k.shift & kAltMask) out += "Alt+";
  if (k.shift & kShiftMask) out += "Shift+";
  if (k.keyCode >= key::A && k.keyCode <= key::A + 25) return out + static_cast<char>(k.keyCode);
  if (k.keyCode >= key::Digit0 && k.keyCode <= key::Digit0 + 9) return out + static_cast<char>(k.keyCode);
  if (k.keyCode == key::Enter) return out + "Enter";
  return out + "key" + std::to_string(k.keyCode) + "/" + std::to_string(k.charCode);
}

// The keys the steps give, in order, with "|" for the key sequence of a kSequence step.
std::string run(milliseconds delay, const std::vector<Step>& steps) {
  EscapePrefix escape(delay);
  const EscapePrefix::Clock::time_point start{};
  std::vector<std::string> keys;
  for (const auto& step : steps) {
    const auto now = start + milliseconds(step.atMs);
    if (step.ch == kNothing) {
      if (auto k = escape.expire(now)) keys.push_back(name(*k));
    } else if (step.ch == kSequence) {
      if (auto k = escape.interrupt()) keys.push_back(name(*k));
      keys.emplace_back("|");
    } else {
      for (const auto& k : escape.character(step.ch, now)) keys.push_back(name(k));
    }
  }
  std::string out;
  for (const auto& k : keys) out += (out.empty() ? "" : " ") + k;
  return out;
}

TEST(EscapePrefix, EscThenALetterWithinTheDelayIsAlt) {
  const struct {
    const char* what;
    int delayMs;
    std::vector<Step> steps;
    const char* keys;
  } cases[] = {
      // As a terminal sends Alt: Esc and the letter read together, whatever the delay.
      {"together, no delay", 0, {{0, 27}, {0, U's'}}, "Alt+S"},
      {"together", 500, {{0, 27}, {0, U's'}}, "Alt+S"},
      {"together, shifted", 0, {{0, 27}, {0, U'X'}}, "Alt+Shift+X"},
      {"together, digit", 0, {{0, 27}, {0, U'3'}}, "Alt+3"},
      // Pressed one after the other.
      {"letter later, no delay", 0, {{0, 27}, {0, kNothing}, {1, kNothing}, {120, U's'}}, "Esc S"},
      {"letter within the delay", 500, {{0, 27}, {0, kNothing}, {120, kNothing}, {120, U's'}}, "Alt+S"},
      {"letter at the end of the delay", 500, {{0, 27}, {500, U'h'}}, "Alt+H"},
      {"letter after the delay, Esc not yet taken", 500, {{0, 27}, {501, U's'}}, "Esc S"},
      {"letter after the delay", 500, {{0, 27}, {300, kNothing}, {501, kNothing}, {700, U's'}}, "Esc S"},
      // A bare Esc keeps its job: a key of its own once the delay is over, not before.
      {"bare Esc", 500, {{0, 27}, {0, kNothing}, {499, kNothing}, {500, kNothing}, {501, kNothing}}, "Esc"},
      {"bare Esc, no delay", 0, {{0, 27}, {0, kNothing}, {1, kNothing}}, "Esc"},
      {"Esc twice is one Esc at once", 500, {{0, 27}, {80, 27}, {80, kNothing}, {900, kNothing}}, "Esc"},
      {"Esc twice with no delay", 0, {{0, 27}, {0, 27}}, "Esc"},
      // What makes no Alt key ends the wait: the Esc, then that key.
      {"Enter", 500, {{0, 27}, {100, 13}}, "Esc Enter"},
      {"punctuation", 500, {{0, 27}, {100, U'['}}, "Esc key0/91"},
      {"a key sequence", 500, {{0, 27}, {100, kSequence}}, "Esc |"},
      {"a key sequence together", 0, {{0, 27}, {0, kSequence}}, "Esc |"},
      {"sequence without Esc", 500, {{0, kSequence}, {10, U'a'}}, "| A"},
      // Nothing is held once the Esc was given out.
      {"two Alt keys", 500, {{0, 27}, {10, U'e'}, {20, U'x'}, {900, 27}, {950, U's'}}, "Alt+E X Alt+S"},
      {"letters alone", 500, {{0, U'e'}, {10, U'X'}}, "E Shift+X"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(milliseconds(c.delayMs), c.steps), c.keys) << c.what;
  }
}

TEST(EscapePrefix, DeadlineIsTheEndOfTheHeldEscsDelay) {
  EscapePrefix escape(milliseconds(400));
  const EscapePrefix::Clock::time_point start{};
  EXPECT_FALSE(escape.deadline());
  EXPECT_TRUE(escape.character(27, start + milliseconds(10)).empty());
  EXPECT_EQ(escape.deadline(), start + milliseconds(410));
  escape.clear();
  EXPECT_FALSE(escape.deadline());
  EXPECT_FALSE(escape.expire(start + milliseconds(1000)));
}

TEST(EscapePrefix, DelayFromTheSetting) {
  EXPECT_EQ(EscapePrefix::delayFrom(nullptr), EscapePrefix::kDefaultDelay);
  EXPECT_EQ(EscapePrefix::delayFrom("0"), milliseconds(0));
  EXPECT_EQ(EscapePrefix::delayFrom("250"), milliseconds(250));
  EXPECT_EQ(EscapePrefix::delayFrom("10000"), milliseconds(10000));
  for (const char* bad : {"", "10001", "-1", "25ms", " 25", "x"}) {
    EXPECT_EQ(EscapePrefix::delayFrom(bad), EscapePrefix::kDefaultDelay) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace forms
