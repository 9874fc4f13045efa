#include "options.h"

#include <gtest/gtest.h>

#include "stamp.h"

namespace {

TEST(ParseOptions, TakesOutTheFirstDateAndTime) {
  struct Case {
    const char* tail;
    const char* date;
    const char* time;
    const char* spec;
    bool help;
  };
  const Case cases[] = {
      {"/D:11-01-1994 *.*", "11-01-1994", "", "*.*", false},
      {"*.* /D11-01-1994", "11-01-1994", "", "*.*", false},
      {"/T:23:59:58 /D:01-02-1994 X.TXT", "01-02-1994", "23:59:58", "X.TXT", false},
      {"  /d:11-01-1994 /t10:00:00 c:\\docs\\*.txt", "11-01-1994", "10:00:00", "C:\\DOCS\\*.TXT", false},
      {"/D: *.*", "", "", "*.*", false},
      {"/D 11-01-1994 *.*", "", "", "11-01-1994 *.*", false},
      // Only the first of each is taken; a second one stays in the file spec.
      {"/D:01-01-1990 /D:02-02-1992 A.TXT", "01-01-1990", "", "/D:02-02-1992 A.TXT", false},
      // The token runs to the first blank, so a /T glued to a /D value stays in the date text.
      {"/D:11-01-1994/T:10:00:00 *.*", "11-01-1994/T:10:00:00", "", "*.*", false},
      // The cut keeps the blank that followed the token; trimming takes the outer ones.
      {"A.TXT /D:1 B.TXT", "1", "", "A.TXT  B.TXT", false},
      {"/D:11-01-1994", "11-01-1994", "", "", true},
      {"", "", "", "", true},
      {"   ", "", "", "", true},
      {"*.* /?", "", "", "*.* /?", true},
      {"/?", "", "", "/?", true},
      {"/T::5 *.*", "", ":5", "*.*", false},
  };
  for (const auto& c : cases) {
    const clockset::Options o = clockset::parseOptions(c.tail);
    EXPECT_EQ(o.dateText, c.date) << c.tail;
    EXPECT_EQ(o.timeText, c.time) << c.tail;
    EXPECT_EQ(o.fileSpec, c.spec) << c.tail;
    EXPECT_EQ(o.showHelp, c.help) << c.tail;
  }
}

TEST(Stamp, ReadsDateAndTimeFieldsAtFixedPlaces) {
  struct Case {
    const char* text;
    int a, b, c;
  };
  const Case dates[] = {
      {"11-01-1994", 11, 1, 1994},
      {"1-1-1994", 1, -1, 94},  // month from "1-", day from "-1", year from "94"
      {"11-01-94", 11, 1, 94},
      {"11/01/1994", 11, 1, 1994},  // separators are not looked at
      {"13-45-0000", 13, 45, 0},    // no range test
      {"11", 11, 0, 0},             // fields past the end give 0
      {"ab-cd-efgh", 0, 0, 0},
      {" 1- 2-  99", 1, 2, 99},
  };
  for (const auto& d : dates) {
    clockset::Stamp s;
    s.hour = 7;
    s.applyDateText(d.text);
    EXPECT_EQ(s.month, d.a) << d.text;
    EXPECT_EQ(s.day, d.b) << d.text;
    EXPECT_EQ(s.year, d.c) << d.text;
    EXPECT_EQ(s.hour, 7) << "the date text must leave the time alone";
  }
  const Case times[] = {{"23:59:58", 23, 59, 58}, {"1:2:3", 1, 0, 0}, {"00:00", 0, 0, 0}, {"12:30:4x", 12, 30, 4}};
  for (const auto& t : times) {
    clockset::Stamp s;
    s.year = 1994;
    s.applyTimeText(t.text);
    EXPECT_EQ(s.hour, t.a) << t.text;
    EXPECT_EQ(s.minute, t.b) << t.text;
    EXPECT_EQ(s.second, t.c) << t.text;
    EXPECT_EQ(s.year, 1994);
  }
}

TEST(Stamp, ColumnsAreZeroPadded) {
  clockset::Stamp s{1, 2, 994, 3, 4, 5};
  EXPECT_EQ(s.dateColumn(), "01-02-0994");
  EXPECT_EQ(s.timeColumn(), "03:04:05");
}

}  // namespace
