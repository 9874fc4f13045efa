#include "forms/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>

namespace forms {
namespace {

TEST(TerminalCharset, Utf8ShowsUnicodeForms) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(terminalCharacter(0xC9, true), U'\u2554');  // double top-left corner
  EXPECT_EQ(terminalCharacter(0xB1, true), U'\u2592');  // medium shade
  EXPECT_EQ(terminalCharacter(0x82, true), U'\u00e9');
  EXPECT_EQ(terminalCharacter('A', true), U'A');
  EXPECT_EQ(terminalCharacter(0, true), U' ');
  for (int c = 0; c < 256; ++c) {
    const char32_t u = terminalCharacter(static_cast<uint8_t>(c), true);
    EXPECT_GE(u, U' ') << c;  // never a control character sent to the terminal
    EXPECT_NE(u, 0x7Fu) << c;
  }
}

TEST(TerminalCharset, AsciiStandIns) {
  const std::pair<uint8_t, char> cases[] = {{0xC9, '+'}, {0xCD, '='}, {0xBA, '|'}, {0xB3, '|'}, {0xC4, '-'},
                                            {0xB0, ':'}, {0xDB, '#'}, {0x82, 'e'}, {0x9A, 'U'}, {'A', 'A'},
                                            {'~', '~'},  {0, ' '},    {0xFF, ' '}, {0x1A, '>'}};
  for (const auto& [cp, ascii] : cases) EXPECT_EQ(terminalCharacter(cp, false), static_cast<char32_t>(ascii)) << +cp;
  for (int c = 0; c < 256; ++c) {
    const char a = asciiStandIn(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= ' ' && a < 127) << c;
  }
  // A list's scroll bar: the thumb (a block) must stand out from the track (a light shade).
  EXPECT_NE(asciiStandIn(0xB0), asciiStandIn(0xDB));
}

}  // namespace
}  // namespace forms
