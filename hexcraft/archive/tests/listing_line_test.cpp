// The listing's text: member lines against the header's columns, the archive's stamp texts and
// the join of the dialog's directory and name.
#include <gtest/gtest.h>

#include "listing_line.h"

namespace hexcraft {
namespace {

// Builds the fields the way a service delivers them: the name padded to 80 characters, with its
// real length beside it. The sizes 999 and 1000 lie on either side of the first thousands
// separator.
MemberFields member(std::string name) {
  MemberFields m;
  m.nameLength = static_cast<int>(name.size());
  m.nameText = name;
  if (m.nameText.size() < 80) m.nameText.resize(80, ' ');
  m.month = 11, m.day = 1, m.year = 1994;
  m.hour = 13, m.minute = 5, m.second = 9;
  m.crc = 0x1234ABCD;
  m.compressed = 999;
  m.uncompressed = 1000;
  return m;
}

// Everything after the name column of member().
constexpr const char* kTail = "11-01-94 13:05:09 1234ABCD         999       1,000";

// The dash groups are 19, 8, 8, 8, 11 and 11 wide with single blanks between them, 70 characters
// in all. The column numbers in the next test follow from these widths.
TEST(ListingLine, HeaderLinesAreExact) {
  EXPECT_EQ(kListingHeader, "Filename            Date     Time     CRC      Curr. Size  Orig. Size");
  EXPECT_EQ(kListingRule, "------------------- -------- -------- -------- ----------- -----------");
  EXPECT_EQ(kNoFilesFound, "No File(s) Found");
}

TEST(ListingLine, MemberFieldsStandUnderTheirHeadings) {
  const std::string line = memberLine(member("README.TXT"));
  // Checked first because substr throws when its start lies past the end of a short line.
  ASSERT_EQ(line.size(), kListingRule.size());
  EXPECT_EQ(line, std::string("README.TXT          ") + kTail);
  EXPECT_EQ(line.substr(20, 8), "11-01-94");
  EXPECT_EQ(line.substr(29, 8), "13:05:09");
  EXPECT_EQ(line.substr(38, 8), "1234ABCD");
  EXPECT_EQ(line.substr(47, 11), "        999");
  EXPECT_EQ(line.substr(59, 11), "      1,000");
  // Each field starts where the rule's dash group does.
  for (std::size_t column : {20u, 29u, 38u, 47u, 59u}) {
    EXPECT_EQ(kListingRule[column - 1], ' ') << column;
    EXPECT_EQ(kListingRule[column], '-') << column;
  }
}

// A name of up to 20 characters is padded to 20, so at 19 a blank remains before the date and at
// 20 none does. Names of 21 and 22 stay whole and push the date to the right. From 23 on, the line
// shows "..." and the last 19 characters, 22 in all.
TEST(ListingLine, NamesByLength) {
  // 11 + 70 + 19 = 100 characters, so the name is longer than the padded buffer and its tail is
  // exactly the part to be shown.
  const std::string n80plus = "DIR/SUBDIR/" + std::string(70, 'x') + "LAST-NINETEEN-CHARS";
  ASSERT_GT(n80plus.size(), 80u);
  struct Case {
    std::string name;
    std::string start;  // the line up to the date
  };
  const Case cases[] = {
      {"", std::string(20, ' ')},
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS "},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
      {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUV"},
      {"ABCDEFGHIJKLMNOPQRSTUVW", "...EFGHIJKLMNOPQRSTUVW"},
      {n80plus, "...LAST-NINETEEN-CHARS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(memberLine(member(c.name)), c.start + kTail);
  }
}

TEST(ListingLine, NameIsTakenFromTheBufferByItsLength) {
  MemberFields m = member("");
  m.nameText = "SHORT.TXT" + std::string(71, ' ');
  // The length decides, not the trailing blanks: 5 cuts SHORT.TXT down to SHORT.
  m.nameLength = 5;
  EXPECT_EQ(memberLine(m), std::string("SHORT               ") + kTail);
  // A length past the buffer takes the buffer only.
  m.nameText = "AB";
  m.nameLength = 30;
  EXPECT_EQ(shownMemberName(m.nameText, m.nameLength), "AB");
  // A negative length counts as an empty name.
  EXPECT_EQ(shownMemberName("ABC", -1), "");
}

// The CRC keeps its leading zeros and the year shows its last two digits, so 2107 becomes 07.
// 999,999,999 fills the 11 characters of a size column exactly; 1,000,000,000 needs 13 and makes
// the line longer instead of being cut.
TEST(ListingLine, CrcYearAndSizes) {
  struct Case {
    uint32_t crc;
    int year;
    int64_t compressed, uncompressed;
    std::string fromDate;
  };
  const Case cases[] = {
      {0, 1994, 999, 1000, "11-01-94 13:05:09 00000000         999       1,000"},
      {0xFFFFFFFF, 1994, 0, 0, "11-01-94 13:05:09 FFFFFFFF           0           0"},
      {0x80000000, 1994, 1, 12, "11-01-94 13:05:09 80000000           1          12"},
      {0x0000ABCD, 2000, 999999999, 999999999, "11-01-00 13:05:09 0000ABCD 999,999,999 999,999,999"},
      {0x12345678, 1999, 1000000000, 4294967295, "11-01-99 13:05:09 12345678 1,000,000,000 4,294,967,295"},
      // ZIP64 members: sizes past 32 bits are shown whole.
      {0x00000001, 2107, 5000000000, 12345678901, "11-01-07 13:05:09 00000001 5,000,000,000 12,345,678,901"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromDate);
    MemberFields m = member("A.TXT");
    m.crc = c.crc;
    m.year = c.year;
    m.compressed = c.compressed;
    m.uncompressed = c.uncompressed;
    EXPECT_EQ(memberLine(m), "A.TXT               " + c.fromDate);
  }
}

TEST(ListingLine, StampFieldsGetLeadingZeros) {
  MemberFields m = member("A");
  m.month = 1, m.day = 2, m.year = 2003;
  m.hour = 0, m.minute = 0, m.second = 0;
  // Starting at column 20, 17 characters cover the date, one blank and the time.
  EXPECT_EQ(memberLine(m).substr(20, 17), "01-02-03 00:00:00");
  EXPECT_EQ(archiveDateText(11, 1, 1994), "11-01-1994");
  EXPECT_EQ(archiveDateText(0, 0, 0), "00-00-0000");
  // The archive's own date has a four-digit year, so 980 is padded to 0980, while member lines
  // show two digits.
  EXPECT_EQ(archiveDateText(1, 2, 980), "01-02-0980");
  EXPECT_EQ(timeText(0, 0, 0), "00:00:00");
  EXPECT_EQ(timeText(23, 9, 5), "23:09:05");
}

// The separator is added only when the directory does not already end in one, as a drive's root
// does.
TEST(ListingLine, JoinPath) {
  EXPECT_EQ(joinPath("C:\\ARCHIVES", "T.ZIP"), "C:\\ARCHIVES\\T.ZIP");
  EXPECT_EQ(joinPath("C:\\", "T.ZIP"), "C:\\T.ZIP");
}

}  // namespace
}  // namespace hexcraft
