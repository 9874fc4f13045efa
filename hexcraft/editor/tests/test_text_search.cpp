// The text search over files built for each case: where the next match is found, the
// wrap-around, case folding and the bytes the match may use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binary_file.h"
#include "temp_dir.h"
#include "text_search.h"

namespace hexcraft {
namespace {

// A file of `size` bytes of '.' with `pieces` written at their 1-based positions.
struct Piece {
  int64_t position;
  std::string text;
};
std::string content(int64_t size, const std::vector<Piece>& pieces) {
  std::string bytes(static_cast<std::size_t>(size), '.');
  // Each piece replaces as many bytes as it has, which keeps the size. It must end within the
  // file: one that runs over the end would make the content longer, and one that starts beyond it
  // throws.
  for (const auto& p : pieces) bytes.replace(static_cast<std::size_t>(p.position - 1), p.text.size(), p.text);
  return bytes;
}

constexpr int64_t kMiB = 1024 * 1024;

// One search and its answer. Positions count from 1, and an expected nullopt means that no match
// may be reported.
struct SearchCase {
  const char* name;
  std::string bytes;
  int64_t pageStart;
  std::string text;
  std::optional<int64_t> expected;
  // The unset value is -1 because 0 is a valid size. With 61 set, a match on bytes 60 to 62 is
  // refused although the file really holds it.
  int64_t fileSize = -1;  // the file's length unless set
};

class TextSearchTest : public testing_support::TempDirTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(TextSearchTest, FindsTheNextMatch) {
  const SearchCase& c = GetParam();
  makeFile("DATA.BIN", c.bytes);
  platform::BinaryFile file("DATA.BIN");
  const int64_t fileSize = c.fileSize >= 0 ? c.fileSize : static_cast<int64_t>(c.bytes.size());
  // The empty last argument leaves out the progress callback.
  EXPECT_EQ(findText(file, fileSize, c.pageStart, c.text, {}), c.expected);
}

// The forward pass starts at page start + text length: from 1 with "ABC" that is byte 4, so a
// match at 2 loses to one at 600 and is found only by wrapping. From 95 a 9-byte text would start
// at 104, past the end of 100, so only the second pass can find it. The sign cases use pairs such
// as "@" and "`" that lie 32 apart, as large and small letters do, and so catch folding by a plain
// bit change.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSearchTest,
    ::testing::Values(
        SearchCase{"AfterThePageStart", content(1000, {{300, "ABC"}}), 1, "abc", 300},
        SearchCase{"NextAfterThePreviousMatch", content(1000, {{300, "ABC"}, {303, "abc"}, {700, "ABC"}}), 300, "abc",
                   303},
        SearchCase{"WrapsAroundToThePreviousMatch", content(1000, {{300, "ABC"}}), 300, "abc", 300},
        SearchCase{"WrapsAroundToAnEarlierMatch", content(5000, {{20, "ABC"}, {4000, "ABC"}}), 4000, "ABC", 20},
        SearchCase{"AtTheFirstByteOnlyByWrapping", content(1000, {{1, "ABC"}}), 1, "ABC", 1},
        SearchCase{"SoonAfterThePageStartOnlyByWrapping", content(1000, {{2, "ABC"}, {600, "ABC"}}), 1, "ABC", 600},
        SearchCase{"SoonAfterThePageStartWhenAlone", content(1000, {{2, "ABC"}}), 1, "ABC", 2},
        SearchCase{"EndingOnTheLastByte", content(3000, {{2990, "needle-text"}}), 1, "NEEDLE-TEXT", 2990},
        // From page start 1 an 11-byte text is looked for from 12 in steps of 1024: this one begins
        // 4 bytes before the second step.
        SearchCase{"AcrossTheEndOfAStep", content(3000, {{1032, "ELEVEN-CHAR"}}), 1, "eleven-char", 1032},
        SearchCase{"AcrossTheEndOfAReadBlock", content(3 * kMiB, {{10 + kMiB - 5, "BOUNDARY!"}}), 1, "boundary!",
                   10 + kMiB - 5},
        SearchCase{"FarIntoABigFile", content(5 * kMiB, {{4 * kMiB + 77, "deep"}}), 1, "DEEP", 4 * kMiB + 77},
        SearchCase{"NoMatch", content(5000, {{100, "ABD"}}), 1, "ABC", std::nullopt},
        SearchCase{"EmptyFile", "", 1, "A", std::nullopt},
        SearchCase{"OnlyCaseOfAToZFolds", content(100, {{10, "hElLo"}}), 1, "HeLlO", 10},
        SearchCase{"EveryLetterFolds", content(100, {{10, "abcdefghijklmnopqrstuvwxyz"}}), 1,
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10},
        SearchCase{"TheSignsBesideTheLettersDoNotFold", content(100, {{10, "`{@["}}), 1, "@[`{", std::nullopt},
        SearchCase{"ALetterWithTheTopBitSetDoesNotFold", content(100, {{10, "\xe1\xfa"}}), 1, "\xc1\xda", std::nullopt},
        SearchCase{"LettersAbove127DoNotFold", content(100, {{10, "\x84"}}), 1, "\x8e", std::nullopt},
        SearchCase{"LettersAbove127MatchThemselves", content(100, {{10, "\x84"}}), 1, "\x84", 10},
        SearchCase{"ASignIsNoLetter", content(100, {{10, "["}}), 1, "{", std::nullopt},
        SearchCase{"TextLongerThanTheRestAfterThePage", content(100, {{5, "LONG-TEXT"}}), 95, "long-text", 5},
        SearchCase{"AMatchCutByTheEndOfTheFileIsNone", content(100, {{99, "AB"}}), 1, "ABC", std::nullopt},
        SearchCase{"AMatchPastTheKnownSizeIsNone", content(100, {{60, "ABC"}}), 1, "ABC", std::nullopt, 61},
        SearchCase{"BlanksPastTheEndAreNoFileData", content(100, {{100, "A"}}), 1, "A ", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TextSearchTest, ReportsProgressFromTheStepsOfEachPass) {
  // The match at 100 lies before page start 500, so the whole forward pass has to run before it
  // can be found.
  makeFile("DATA.BIN", content(3 * kMiB, {{100, "ZZ"}}));
  platform::BinaryFile file("DATA.BIN");
  std::vector<int64_t> reached;
  // 500 plus the 2 bytes of the text gives 502, and each further report is 1 MiB on. A fourth
  // would be past the end, so the next is 1, where the second pass begins and finds the match in
  // its first block.
  EXPECT_EQ(findText(file, 3 * kMiB, 500, "zz", [&](int64_t p) { reached.push_back(p); }), 100);
  // Forward from 502 to the end, then from the start of the file.
  EXPECT_EQ(reached, (std::vector<int64_t>{502, 502 + kMiB, 502 + 2 * kMiB, 1}));
}

}  // namespace
}  // namespace hexcraft
