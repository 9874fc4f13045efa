#include "full_path.h"

#include <gtest/gtest.h>

namespace {

TEST(FullPathOf, JoinsDriveDirectoryAndMatch) {
  struct Case {
    const char *drive, *directory, *expected;
  };
  const Case cases[] = {
      {"", "", "A.TXT"},                   // *.TXT
      {"C", "\\", "C:\\A.TXT"},            // C:\*.TXT
      {"C", "\\DOCS", "C:\\DOCS\\A.TXT"},  // C:\DOCS\*.TXT
      {"", "SUB", "SUB\\A.TXT"},           // SUB\*.TXT
      {"", ".", ".\\A.TXT"},               // .\*.TXT
      {"C", "", "C:A.TXT"},                // C:*.TXT
      {"", "\\", "\\A.TXT"},               // \*.TXT
  };
  for (const auto& c : cases) EXPECT_EQ(clockset::fullPathOf(c.drive, c.directory, "A.TXT"), c.expected);
}

}  // namespace
