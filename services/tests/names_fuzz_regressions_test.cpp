// The checks of the names fuzz target (services/test_support/name_checks.h) over the names it is seeded with and
// the inputs it found (fuzz_regressions/): each resolves, splits and matches as the checks say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "basic_text.h"
#include "name_checks.h"

namespace {

TEST(NamesFuzzRegressions, TheSeedsAndTheInputsFoundHoldEveryCheck) {
  const kestrel::fuzz::AwkwardFolder folder;
  // Each awkward name typed as it is, in capitals, under a drive and a folder, and as a mask.
  for (const std::string& name : kestrel::fuzz::awkwardNames()) {
    for (const std::string& typed :
         {name, platform::upperCase(name), "C:" + name, "SUB\\..\\" + name, folder.path() + "/" + name, name + "/.."})
      EXPECT_EQ(kestrel::fuzz::namesProblem(typed, folder), "") << typed;
  }
  for (const char* typed :
       {"twin~1.txt", "README~2.TXT", "LEAD~1.*", "*.*",    "_~1.TXT", "X~1", "..\\*.TXT",  "D:\\X",      "X.*",
        "README.*",   "*.TXT",        "*.T?T",    "**.TXT", "*X",      "?",   "X?",         "*~1.*",      "LONG*",
        "*.",         "C:..\\..\\..", "\\\\",     "C:\\",   "*",       "?",   "SUB\\*.TXT", "sub/b~1.txt"})
    EXPECT_EQ(kestrel::fuzz::namesProblem(typed, folder), "") << typed;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KESTREL_NAMES_FUZZ_REGRESSIONS)) {
    if (entry.path().extension() == ".md") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kestrel::fuzz::namesProblem(input, folder), "") << entry.path();
    ++replayed;
  }
  std::cout << replayed << " inputs the fuzzer found replayed\n";
}

}  // namespace
