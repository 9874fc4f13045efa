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

// A byte of data (the editor's character box) shows as itself where the terminal has a glyph for
// it, else as "."; a look-alike letter would make binary read as text.
TEST(TerminalCharset, DataBytesWithoutAGlyphShowAsDots) {
  const struct {
    uint8_t byte;
    char32_t ascii, utf8;
  } cases[] = {
      {0x80, U'.', U'\u00c7'}, {0xE1, U'.', U'\u00df'}, {0x0B, U'.', U'\u2642'},
      {0xC9, U'.', U'\u2554'}, {'A', U'A', U'A'},       {' ', U' ', U' '},
      {'~', U'~', U'~'},       {0, U' ', U' '},         {0x7F, U'.', U'\u2302'},
  };
  ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
  for (const auto& c : cases) EXPECT_EQ(terminalDataCharacter(c.byte, false), c.ascii) << +c.byte;
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (const auto& c : cases) EXPECT_EQ(terminalDataCharacter(c.byte, true), c.utf8) << +c.byte;
  for (int b = 0; b < 256; ++b) {
    EXPECT_GE(terminalDataCharacter(static_cast<uint8_t>(b), true), U' ') << b;  // no control characters
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(TerminalCharset, LineDrawingKeys) {
  const std::pair<uint8_t, char> cases[] = {{0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xDA, 'l'}, {0xBB, 'k'},
                                            {0xC0, 'm'}, {0xD9, 'j'}, {0xC3, 't'}, {0xB4, 'u'}, {0xB0, 'a'},
                                            {0xDB, '0'}, {0x18, '-'}, {0x19, '.'}, {0x10, '+'}, {0x11, ','},
                                            {0x07, '~'}, {'A', 0},    {0x82, 0},   {0xFE, 0}};
  for (const auto& [cp, key] : cases) EXPECT_EQ(acsKeyFor(cp), key) << +cp;
}

}  // namespace
}  // namespace forms
