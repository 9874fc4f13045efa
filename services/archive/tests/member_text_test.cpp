// Member names of stated or unknown encoding as code page 437 text.
#include <gtest/gtest.h>

#include <string>

#include "member_text.h"

namespace kestrun::archive {
namespace {

TEST(MemberText, Utf8NamesBecomeCodePage437) {
  const struct {
    const char* utf8;
    std::string cp437;
  } cases[] = {
      {"plain/name.txt", "plain/name.txt"},
      {"gr\xC3\xBC\xC3\x9F", "gr\x81\xE1"},  // u umlaut, sharp s
      {"\xE2\x82\xAC", "?"},                 // the euro sign has no code page 437 form
      {"a\xC3", "a?"},                       // cut short
      {"\xC0\xAF..\xC0\xAF", "??..??"},      // an overlong "/" is no separator
      {"\xED\xA0\x80", "???"},               // a surrogate is no character
      {"\xF0\x9F\x98\x80!", "?!"},           // past the basic plane
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToCp437Lossy(c.utf8), c.cp437) << c.utf8;
}

TEST(MemberText, UnknownNamesAreConvertedOnlyWhenWellFormedUtf8) {
  EXPECT_EQ(unknownNameToCp437("gr\xC3\xBC\xC3\x9F"), "gr\x81\xE1");
  EXPECT_EQ(unknownNameToCp437("gr\x81\xE1"), "gr\x81\xE1");  // code page 437 already
  EXPECT_EQ(unknownNameToCp437("\xC0\xAF"
                               "etc"),
            "\xC0\xAF"
            "etc");  // overlong: not UTF-8
}

TEST(MemberText, Utf16NamesBecomeCp437InOnePassAsThroughUtf8) {
  const std::u16string names[] = {u"PLAIN.TXT",
                                  u"A\u00FC\u20AC\u2592",
                                  std::u16string{0xD83D, 0xDE00, u'x'},
                                  std::u16string{u'x', 0xDC00, u'y', 0xD800},
                                  std::u16string{1, 0x1F, 0x7F, 0},
                                  u"\u00E9t\u00E9 \u0394\u03A3"};
  for (const auto& name : names) EXPECT_EQ(utf16ToCp437Lossy(name), utf8ToCp437Lossy(utf16ToUtf8(name)));
}

TEST(MemberText, Utf16NamesBecomeUtf8) {
  EXPECT_EQ(utf16ToUtf8(u"A\u00FC\u20AC"), "A\xC3\xBC\xE2\x82\xAC");
  EXPECT_EQ(utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'x', 0xDC00, u'y'}), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace kestrun::archive
