#include "forms/terminal_keys.h"

#include <gtest/gtest.h>

#include <map>

namespace forms {
namespace {

testing::AssertionResult sameKey(const std::optional<KeyInput>& got, const std::optional<KeyInput>& want) {
  auto text = [](const std::optional<KeyInput>& k) {
    if (!k) return std::string("none");
    return "key " + std::to_string(k->keyCode) + " shift " + std::to_string(k->shift) + " char " +
           std::to_string(k->charCode) + " meta " + std::to_string(k->metaKeyCode) + " shift " +
           std::to_string(k->metaShift);
  };
  const bool same =
      got.has_value() == want.has_value() &&
      (!got || (got->keyCode == want->keyCode && got->shift == want->shift && got->charCode == want->charCode &&
                got->metaKeyCode == want->metaKeyCode && got->metaShift == want->metaShift));
  if (same) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << text(got) << ", want " << text(want);
}

constexpr int S = kShiftMask, C = kCtrlMask, A = kAltMask;

TEST(TerminalKeys, CapabilitiesDecodeToPcKeys) {
  const struct {
    const char* capability;
    std::optional<KeyInput> key;
  } cases[] = {
      {"kcuu1", KeyInput{key::Up, 0, 0}},
      {"knp", KeyInput{key::PageDown, 0, 0}},
      {"kdch1", KeyInput{key::Delete, 0, 0}},
      {"kbs", KeyInput{key::Backspace, 0, 8}},
      {"kcbt", KeyInput{key::Tab, S, 0}},
      {"kf1", KeyInput{key::F1, 0, 0}},
      {"kf10", KeyInput{key::F10, 0, 0}},
      {"kf12", KeyInput{key::F1 + 11, 0, 0}},
      {"kf16", KeyInput{key::F4, S, 0}},
      {"kf28", KeyInput{key::F4, C, 0}},
      {"kf40", KeyInput{key::F4, C | S, 0}},
      {"kf52", KeyInput{key::F4, A, 0}},
      {"kf63", KeyInput{key::F1 + 2, A | S, 0}},
      {"kLFT", KeyInput{key::Left, S, 0}},
      {"kri", KeyInput{key::Up, S, 0}},
      {"kDN5", KeyInput{key::Down, C, 0}},
      {"kRIT3", KeyInput{key::Right, A, 0}},
      {"kHOM7", KeyInput{key::Home, C | A, 0}},
      {"kNXT6", KeyInput{key::PageDown, C | S, 0}},
      {"kf0", std::nullopt},
      {"kf64", std::nullopt},
      {"kDN9", std::nullopt},
      {"kDN55", std::nullopt},
      {"kmous", std::nullopt},
      {"kf1x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_TRUE(sameKey(keyForCapability(c.capability), c.key)) << c.capability;
}

TEST(TerminalKeys, EveryListedCapabilityDecodes) {
  for (const auto& name : knownKeyCapabilities()) EXPECT_TRUE(keyForCapability(name).has_value()) << name;
}

TEST(TerminalKeys, XtermSequencesAreUniqueAndDecodeModifiers) {
  std::map<std::string, KeyInput> bytes;
  for (const auto& s : xtermKeySequences()) {
    EXPECT_TRUE(bytes.emplace(s.bytes, s.key).second) << "twice: " << s.bytes.substr(1);
    EXPECT_EQ(s.bytes[0], '\x1b');
  }
  const struct {
    const char* bytes;
    KeyInput key;
  } cases[] = {
      {"\x1b[1;5S", {key::F4, C, 0}},     {"\x1b[21~", {key::F10, 0, 0}},
      {"\x1b[5;2~", {key::PageUp, S, 0}}, {"\x1b[1;3D", {key::Left, A, 0}},
      {"\x1b[Z", {key::Tab, S, 0}},       {"\x1bOP", {key::F1, 0, 0}},
      {"\x1b[A", {key::Up, 0, 0}},        {"\x1bOH", {key::Home, 0, 0}},
      {"\x1b[4~", {key::End, 0, 0}},      {"\x1b[24;8~", {key::F1 + 11, S | A | C, 0}},
      {"\x1b[[E", {key::F1 + 4, 0, 0}},
  };
  for (const auto& c : cases) {
    auto it = bytes.find(c.bytes);
    ASSERT_NE(it, bytes.end()) << std::string(c.bytes).substr(1);
    EXPECT_TRUE(sameKey(it->second, c.key)) << std::string(c.bytes).substr(1);
  }
}

TEST(TerminalKeys, XtermModifierParameter) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0},     {2, S},     {3, A},         {4, S | A},
                                       {5, C}, {6, C | S}, {7, C | A}, {8, C | A | S}, {9, 0}};
  for (const auto& [m, shift] : cases) EXPECT_EQ(shiftFromXtermModifier(m), shift) << m;
}

TEST(TerminalKeys, TypedCharacters) {
  const struct {
    char32_t ch;
    std::optional<KeyInput> key;
  } cases[] = {
      {U'a', KeyInput{65, 0, 'a'}},
      {U'Z', KeyInput{90, S, 'Z'}},
      {U'7', KeyInput{55, 0, '7'}},
      {U' ', KeyInput{key::Space, 0, ' '}},
      {U'#', KeyInput{0, 0, '#'}},
      {U'\r', KeyInput{key::Enter, 0, 13}},
      {U'\n', KeyInput{key::Enter, 0, 13}},
      {U'\t', KeyInput{key::Tab, 0, 9}},
      {27, KeyInput{key::Escape, 0, 27}},
      {127, KeyInput{key::Backspace, 0, 8}},
      {8, KeyInput{key::Backspace, 0, 8}},
      {1, KeyInput{key::A, C, 0}},
      {3, KeyInput{key::A + 2, C, 0}},
      {26, KeyInput{key::A + 25, C, 0}},
      {0, KeyInput{key::Space, C, 0}},
      {28, std::nullopt},
      // Characters that are also what xterm sends for Alt+key with the eighth bit set.
      {U'\u00e9', KeyInput{0, 0, 130, 'I', A}},      // e acute, or Alt+I
      {U'\u00e5', KeyInput{0, 0, 134, 'E', A}},      // a ring, or Alt+E
      {U'\u00c5', KeyInput{0, 0, 143, 'E', A | S}},  // A ring, or Alt+Shift+E
      {U'\u00e8', KeyInput{0, 0, 138, 'H', A}},      // e grave, or Alt+H
      {U'\u00b1', KeyInput{0, 0, 241, '1', A}},      // plus-minus, or Alt+1
      {U'\u00f8', KeyInput{'X', A, 0}},              // o slash is no code page 437 letter: Alt+X only
      {U'\u00c8', KeyInput{'H', A | S, 0}},          // E grave neither: Alt+Shift+H only
      {U'\u00bb', KeyInput{0, 0, 175}},              // right guillemet, Alt+; makes no Alt key
      {U'\u00a0', KeyInput{0, 0, 255}},              // no-break space, Alt+space neither
      {U'\u0165', std::nullopt},                     // past Latin-1: no 8-bit form, no code page 437 one
      {U'\u2591', KeyInput{0, 0, 176}},              // light shade
      {U'\u20ac', std::nullopt},                     // the euro sign has no code page 437 form
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(sameKey(keyForCharacter(c.ch), c.key)) << static_cast<uint32_t>(c.ch);
  }
}

TEST(TerminalKeys, AltCharacters) {
  EXPECT_TRUE(sameKey(altKeyForCharacter(U'x'), KeyInput{88, A, 0}));
  EXPECT_TRUE(sameKey(altKeyForCharacter(U'X'), KeyInput{88, A | S, 0}));
  EXPECT_TRUE(sameKey(altKeyForCharacter(U'1'), KeyInput{49, A, 0}));
  EXPECT_TRUE(sameKey(altKeyForCharacter(U'['), std::nullopt));
  EXPECT_TRUE(sameKey(altKeyForCharacter(27), std::nullopt));
}

}  // namespace
}  // namespace forms
