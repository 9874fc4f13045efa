#include "basic_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "run_error.h"

namespace {

TEST(ReadNumber, ReadsUpToTheFirstCharacterNotInTheNumber) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"42", 42},
      {"   42", 42},
      {"42abc", 42},
      {"-17", -17},
      {"+8", 8},
      {"- 8", 0},
      {"3.25", 3.25},
      {".5", 0.5},
      {"5.", 5},
      {"1.5.7", 1.5},
      {"1e3", 1000},
      {"2.5E-1x", 0.25},
      {"1D2", 100},
      {"7e", 7},
      {"7e+", 7},
      {"12 34", 12},
      {"&H1F", 31},
      {"  &hff", 255},
      {"&H", 0},
      {"&HG", 0},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"1,000", 1},
      {"\t5", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(platform::readNumber(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_TRUE(std::isinf(platform::readNumber("1e999")));
  EXPECT_EQ(platform::readNumber("1e-999"), 0);
}

TEST(ReadDecimalDigits, TakesSignAndDigitsOnly) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {{"", 0},   {"12", 12}, {" 7", 7}, {"1-", 1},  {"-1", -1}, {"94", 94},
                        {"+3", 3}, {"-", 0},   {"x9", 0}, {"1.9", 1}, {"1e3", 1}, {"&H10", 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::readDecimalDigits(c.text), c.expected) << '"' << c.text << '"';
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const double cases[][2] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
                             {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7, 7},    {1e15 + 0.5, 1e15}};
  for (const auto& c : cases) EXPECT_EQ(platform::roundHalfEven(c[0]), c[1]) << c[0];
}

TEST(ToInt16, RoundsAndRejectsWhatDoesNotFit) {
  EXPECT_EQ(platform::toInt16(32767.4), 32767);
  EXPECT_EQ(platform::toInt16(-32768.5), -32768);  // the half goes to the even -32768
  EXPECT_EQ(platform::toInt16(2.5), 2);
  for (double bad :
       {32767.5, -32769.0, 1e10, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    try {
      platform::toInt16(bad);
      ADD_FAILURE() << bad << " should not fit";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kOverflow);
    }
  }
}

TEST(FormatThousands, GroupsAndPads) {
  struct Case {
    int64_t n;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "0"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {123456, 11, "    123,456"},
      {1234567, 13, "    1,234,567"},
      {2147483647, 11, "2,147,483,647"},  // longer than the width: whole
      {100000, 3, "100,000"},
      {4294967296, 0, "4,294,967,296"},
      {-1234, 7, " -1,234"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FormatThousands(c.n, c.width), c.expected) << c.n;
}

TEST(CaseAndBlanks, UpperTrimAndTail) {
  // The accented small letters with a capital in code page 437 fold too; \x83 (a-circumflex) has none.
  EXPECT_EQ(platform::upperCase("abc.Txt \x81z\x84\x94\x87\x82\x86\x91\xA4\x83"),
            "ABC.TXT \x9A"
            "Z\x8E\x99\x80\x90\x8F\x92\xA5\x83");
  EXPECT_EQ(platform::trimLeft("  a b  "), "a b  ");
  EXPECT_EQ(platform::trimRight("  a b  "), "  a b");
  EXPECT_EQ(platform::trim("  a b  "), "a b");
  EXPECT_EQ(platform::trim("    "), "");
  const char* argv[] = {"prog", "/d:1", "two words", "caf\xc3\xa9"};
  EXPECT_EQ(platform::commandLineTail(4, argv), "/d:1 two words caf\x82");
  EXPECT_EQ(platform::commandLineTail(1, argv), "");
}

}  // namespace
