#include "forms/terminal_escape.h"

#include <charconv>
#include <cstring>

#include "forms/terminal_keys.h"

namespace forms {

namespace {

const KeyInput kEscape{key::Escape, 0, 27};

}  // namespace

std::chrono::milliseconds EscapePrefix::delayFrom(const char* setting) {
  if (setting == nullptr) return kDefaultDelay;
  const char* end = setting + std::strlen(setting);
  long value = -1;
  const auto [at, error] = std::from_chars(setting, end, value);
  if (error != std::errc{} || at != end || setting == end || value < 0 || value > kLongestDelay.count()) {
    return kDefaultDelay;
  }
  return std::chrono::milliseconds(value);
}

std::vector<KeyInput> EscapePrefix::character(char32_t ch, Clock::time_point now) {
  std::vector<KeyInput> out;
  if (heldSince_) {
    const bool inTime = now - *heldSince_ <= delay_;
    heldSince_.reset();
    if (inTime) {
      if (ch == 27) return {kEscape};  // Esc twice: one Esc, at once
      if (auto alt = altKeyForCharacter(ch)) return {*alt};
    }
    out.push_back(kEscape);
  }
  if (ch == 27) {
    heldSince_ = now;
  } else if (auto k = keyForCharacter(ch)) {
    out.push_back(*k);
  }
  return out;
}

std::optional<KeyInput> EscapePrefix::interrupt() {
  if (!heldSince_) return std::nullopt;
  heldSince_.reset();
  return kEscape;
}

std::optional<KeyInput> EscapePrefix::expire(Clock::time_point now) {
  if (!heldSince_ || now - *heldSince_ <= delay_) return std::nullopt;
  heldSince_.reset();
  return kEscape;
}

std::optional<EscapePrefix::Clock::time_point> EscapePrefix::deadline() const {
  if (!heldSince_) return std::nullopt;
  return *heldSince_ + delay_;
}

}  // namespace forms
