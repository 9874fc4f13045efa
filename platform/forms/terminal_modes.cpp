#include "forms/terminal_modes.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace forms {

namespace {

// An answer longer than this is none: what was held goes on as input.
constexpr std::size_t kLongestAnswer = 64;

bool isParameter(char c) { return (c >= '0' && c <= '9') || c == ';'; }

std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> out;
  while (true) {
    const auto end = parameters.find(';');
    const auto part = parameters.substr(0, end);
    int value = -1;
    if (std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc{}) value = -1;
    out.push_back(value);
    if (end == std::string_view::npos) return out;
    parameters.remove_prefix(end + 1);
  }
}

}  // namespace

std::vector<int> TerminalModes::ownModes(bool mouse) {
  if (mouse) return {1000, 1002, 1003, 1006, 1036};
  return {1036};
}

std::vector<int> TerminalModes::descriptionModes() { return {1, 12, 25}; }

TerminalModes::TerminalModes(std::vector<int> modes) : modes_(std::move(modes)) {}

std::string TerminalModes::query() const {
  std::string out;
  for (int mode : modes_) out += "\x1b[?" + std::to_string(mode) + "$p";
  return out + "\x1b[c";
}

// held_ is ESC [ ? followed by parameters and, for a mode's answer, "$y"; the device
// attributes end in "c".
bool TerminalModes::feed(std::string_view bytes) {
  for (char c : bytes) {
    if (held_.empty()) {
      if (c == '\x1b') {
        held_ = c;
      } else {
        other_ += c;
      }
      continue;
    }
    held_ += c;
    const std::size_t n = held_.size();
    bool fits = n <= kLongestAnswer;
    if (n == 2) fits = c == '[';
    if (n == 3) fits = c == '?';
    if (n > 3 && fits) {
      const char before = held_[n - 2];
      if (before == '$') {
        fits = c == 'y';
      } else if (c == 'c' || isParameter(c) || c == '$') {
        fits = true;
      } else {
        fits = false;
      }
    }
    if (!fits) {
      // An Esc that breaks the sequence off may start the next one.
      const bool restart = c == '\x1b';
      other_ += std::string_view(held_).substr(0, restart ? n - 1 : n);
      held_ = restart ? std::string(1, c) : std::string();
      continue;
    }
    if (n > 3 && (c == 'c' || c == 'y')) endSequence();
  }
  return done_;
}

void TerminalModes::endSequence() {
  const std::string_view text(held_);
  const char final = text.back();
  if (final == 'c') {
    done_ = true;
  } else {
    const auto values = numbers(text.substr(3, text.size() - 5));
    if (values.size() == 2 && values[0] >= 0 && (values[1] == 1 || values[1] == 2)) {
      std::erase_if(answers_, [&](const Answer& a) { return a.mode == values[0]; });
      answers_.push_back({values[0], values[1] == 1});
    }
  }
  held_.clear();
}

std::string TerminalModes::takeOtherInput(bool end) {
  if (end) {
    other_ += held_;
    held_.clear();
  }
  return std::exchange(other_, {});
}

std::optional<bool> TerminalModes::answer(int mode) const {
  for (const auto& a : answers_) {
    if (a.mode == mode) return a.set;
  }
  return std::nullopt;
}

std::string TerminalModes::restore(std::span<const int> modes, Unanswered unanswered) const {
  // Resets first: xterm keeps one mouse mode of 1000, 1002 and 1003, and resetting any of them
  // switches that one off.
  std::string out;
  for (const bool set : {false, true}) {
    for (int mode : modes) {
      const auto told = answer(mode);
      if (!told && unanswered == Unanswered::Untouched) continue;
      if (told.value_or(false) == set) out += "\x1b[?" + std::to_string(mode) + (set ? "h" : "l");
    }
  }
  return out;
}

}  // namespace forms
