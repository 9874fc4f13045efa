#include "cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text_screen.h"

namespace {

using namespace platform;

TEST(Cp437, ShowsTheGraphicCharactersOfThePc) {
  const struct {
    uint8_t byte;
    char32_t unicode;
  } cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x0A, U'◙'}, {0x1A, U'→'}, {0x1F, U'▼'},      {0x41, U'A'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x9E, U'₧'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'},      {0xC9, U'╔'}, {0xDB, U'█'},
      {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  // The byte is widened to int so that a failure prints its number; a uint8_t would be streamed as
  // a raw character.
  for (const auto& c : cases) EXPECT_EQ(cp437ToUnicode(c.byte), c.unicode) << int{c.byte};
}

TEST(Cp437, EveryByteComesBackFromItsCharacter) {
  // Starts at 1 because byte 0 cannot make the round trip: it shows as a space, and a space goes
  // back to 0x20.
  for (unsigned c = 1; c < 256; ++c) {
    const auto byte = static_cast<uint8_t>(c);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte) << c;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(one)), one) << c;
  }
  // These two hold in one direction only: beta goes to 0xE1, which itself shows as ß, and a line
  // feed keeps its value although byte 0x0A shows as ◙.
  EXPECT_EQ(unicodeToCp437(U'β'), 0xE1);
  EXPECT_EQ(unicodeToCp437(U'\n'), '\n');
}

TEST(Cp437, Utf8WithoutACp437FormIsRefused) {
  EXPECT_EQ(cp437ToUtf8("\x82t\xE9"), "étΘ");
  EXPECT_EQ(utf8ToCp437("déjà"), std::string("d\x82j\x85"));
  EXPECT_EQ(utf8ToCp437("日本"), std::nullopt);          // no code page 437 form
  EXPECT_EQ(utf8ToCp437("a\xC3"), std::nullopt);         // cut short
  // Decoded loosely, this pair would give 0x21, an exclamation mark, which has a one-byte form.
  EXPECT_EQ(utf8ToCp437("\xC0\xA1"), std::nullopt);      // overlong
  EXPECT_EQ(utf8ToCp437("\xED\xA0\x80"), std::nullopt);  // surrogate
  EXPECT_EQ(utf8ToCp437("\xFF"), std::nullopt);
}

// The action is a plain function pointer, so a lambda passed here must capture nothing.
std::string printed(bool utf8, void (*action)(TextScreen&)) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  {
    TextScreen screen(out, utf8);
    action(screen);
    screen.flush();
  }
  // Closing the stream brings buffer and size up to date, so it comes before the copy. The buffer
  // is the caller's to free.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(TextScreen, PrintsUtf8OrAsciiStandIns) {
  const auto bar = [](TextScreen& s) {
    s.toColumnOne();
    s.print("\xB1\xB1\xB1");
    s.toColumnOne();
    s.print("\xB2");
    s.printLine(" caf\x82");
    s.printLine();
  };
  EXPECT_EQ(printed(true, bar), "\r▒▒▒\r▓ café\n\n");
  EXPECT_EQ(printed(false, bar), "\r:::\r# cafe\n\n");
}

TEST(TextScreen, ReprintSendsWhatWasPrintedAgainAndALongRunKeepsItsLastLines) {
  const auto banner = [](TextScreen& s) {
    s.keepForReprint();
    s.printLine("Hexcraft v1.20");
    s.printLine();
    s.reprint();
    s.print("active");
    s.reprint();
  };
  // The second reprint sends the banner and "active" once each: reprint() writes straight to the
  // stream and not through send(), so its own output never joins the kept text.
  EXPECT_EQ(printed(true, banner), "Hexcraft v1.20\n\nHexcraft v1.20\n\nactiveHexcraft v1.20\n\nactive")
      << "a reprint is what the program printed, not earlier reprints";

  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  {
    TextScreen screen(out, true);
    screen.keepForReprint();
    // send() trims once the kept text passes 32768 bytes, back to about 16384 and on to the next
    // line start, so the size stays bounded however many lines follow.
    for (int i = 0; i < 100000; ++i) screen.printLine("line " + std::to_string(i));
    const std::string& kept = screen.printed();
    EXPECT_LT(kept.size(), 40000u) << "bounded";
    EXPECT_GT(kept.size(), 2000u) << "more than a screen's worth";
    EXPECT_TRUE(kept.starts_with("line ")) << "cut at a line's start";
    EXPECT_TRUE(kept.ends_with("line 99999\n"));
  }
  std::fclose(out);
  std::free(buffer);
}

TEST(TextScreen, ErrorLinesGoWhereErrorsAreSent) {
  const auto report = [](TextScreen& s) {
    s.printLine("banner");
    s.printErrorLine("Error #68: caf\x82");
  };
  EXPECT_EQ(printed(true, report), "banner\nError #68: café\n") << "none sent elsewhere: on the screen";

  char* buffer = nullptr;
  std::size_t size = 0;
  static std::FILE* errors = nullptr;
  errors = ::open_memstream(&buffer, &size);
  const std::string screen = printed(true, [](TextScreen& s) {
    s.printLine("banner");
    s.sendErrorsTo(errors);
    s.printErrorLine();
    s.printErrorLine("Error #68: caf\x82");
    s.printLine("after");
  });
  std::fclose(errors);
  EXPECT_EQ(screen, "banner\nafter\n");
  EXPECT_EQ(std::string(buffer, size), "\nError #68: café\n");
  std::free(buffer);
}

TEST(TextScreen, AsciiStandInsAreAllPrintable) {
  std::string all;
  for (unsigned c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string ascii = cp437ToAscii(all);
  ASSERT_EQ(ascii.size(), 256u);
  for (std::size_t i = 0; i < ascii.size(); ++i) {
    const auto c = static_cast<unsigned char>(ascii[i]);
    // Each byte gave one character, so the position i is also the value of the byte that stood
    // there.
    const bool control = i == '\t' || i == '\n' || i == '\r';
    EXPECT_TRUE(control ? c == i : (c >= 0x20 && c < 0x7F)) << i;
  }
}

// A name printed literally holds no control at all, whatever its bytes: in UTF-8 no C0 or C1
// control character and no DEL, in ASCII only printable characters; tab, line feed and carriage
// return show as their characters as well.
TEST(TextScreen, TextPrintedLiterallyHoldsNoControl) {
  // Static so that the lambda below can use it without a capture.
  static std::string all;
  for (unsigned c = 0; c < 256; ++c) all += static_cast<char>(c);
  const auto literally = [](TextScreen& s) { s.printLiterally(all); };
  const std::string utf8 = printed(true, literally);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++characters) {
    // decodeUtf8 moves i past the character it read, so the loop header advances the character
    // count alone.
    const auto u = decodeUtf8(utf8, i);
    ASSERT_TRUE(u.has_value()) << "at byte " << i;
    EXPECT_FALSE(*u < 0x20 || (*u >= 0x7F && *u < 0xA0))
        << "character " << characters << " is U+" << std::hex << static_cast<uint32_t>(*u);
  }
  EXPECT_EQ(characters, 256u);
  const std::string ascii = printed(false, literally);
  ASSERT_EQ(ascii.size(), 256u);
  for (std::size_t i = 0; i < ascii.size(); ++i) EXPECT_TRUE(ascii[i] >= 0x20 && ascii[i] < 0x7F) << i;
  EXPECT_EQ(printed(true, [](TextScreen& s) { s.printLiterally("A\tB\nC\rD"); }), "A\u25CBB\u25D9C\u266AD");
}

}  // namespace
