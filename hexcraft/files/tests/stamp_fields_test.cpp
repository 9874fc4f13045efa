// The display forms of a stamp and the positional reading of typed dates and times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_error.h"
#include "stamp_fields.h"

namespace hexcraft {
namespace {

TEST(StampFields, DisplayForms) {
  EXPECT_EQ(dateText(FileStamp{}), "00-00-0000");
  EXPECT_EQ(timeText(FileStamp{}), "00:00:00");
  EXPECT_EQ(dateText({11, 1, 1994, 0, 0, 0}), "11-01-1994");
  EXPECT_EQ(timeText({0, 0, 0, 23, 5, 9}), "23:05:09");
}

TEST(StampFields, FieldsByPosition) {
  struct Case {
    std::string answer;
    int first, second, third;
  };
  const std::vector<Case> cases = {
      {"11-01-1994", 11, 1, 1994},
      {"1-5-1994", 1, -1, 94},  // "1-", "-1", "94": positions count, separators do not
      {"12/24/1994", 12, 24, 1994},
      {"23:59", 23, 59, 0},        // no seventh character: second 0
      {"23:59:30.5", 23, 59, 30},  // an exact half goes to the even neighbour
      {"01:02:03.5", 1, 2, 4},
      {" 7: 8: 9xyz", 7, 8, 9},  // leading blanks skipped, the number ends at a letter
      {"ab-cd-ef", 0, 0, 0},     // no number gives 0
      {"+3-+4-1E3", 3, 4, 1},    // a sign is read; no exponent in a field
      {"", 0, 0, 0},
      {"5", 5, 0, 0},
      {"10-10-  -12", 10, 10, -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const Fields f = positionalFields(c.answer);
    EXPECT_EQ(f.first, c.first);
    EXPECT_EQ(f.second, c.second);
    EXPECT_EQ(f.third, c.third);
  }
}

TEST(StampFields, AFieldBeyondSixteenBitsIsAnOverflow) {
  for (const std::string& answer :
       std::vector<std::string>{"01-01-32768", "01-01-99999999999999999999", "01-01-" + std::string(400, '9')}) {
    SCOPED_TRACE(answer.substr(0, 30));
    try {
      positionalFields(answer);
      ADD_FAILURE() << "no error";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kOverflow);
    }
  }
  EXPECT_EQ(positionalFields("01-01-32767").third, 32767);
  EXPECT_EQ(positionalFields("01-01--32768").third, -32768);
}

}  // namespace
}  // namespace hexcraft
