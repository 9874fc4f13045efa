// The text search over files built for each case: where the next match is found, the
// wrap-around, case folding, the bytes the match may use, byte searches and files with holes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <sys/stat.h>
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
  for (const auto& p : pieces) bytes.replace(static_cast<std::size_t>(p.position - 1), p.text.size(), p.text);
  return bytes;
}

constexpr int64_t kMiB = 1024 * 1024;

struct SearchCase {
  const char* name;
  std::string bytes;
  int64_t pageStart;
  std::string text;
  std::optional<int64_t> expected;
  int64_t fileSize = -1;  // the file's length unless set
};

class TextSearchTest : public kestrel_test::TempDirTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(TextSearchTest, FindsTheNextMatch) {
  const SearchCase& c = GetParam();
  makeFile("DATA.BIN", c.bytes);
  platform::BinaryFile file("DATA.BIN");
  const int64_t fileSize = c.fileSize >= 0 ? c.fileSize : static_cast<int64_t>(c.bytes.size());
  EXPECT_EQ(findText(file, fileSize, c.pageStart, c.text, {}), c.expected);
}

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
  makeFile("DATA.BIN", content(3 * kMiB, {{100, "ZZ"}}));
  platform::BinaryFile file("DATA.BIN");
  std::vector<int64_t> reached;
  EXPECT_EQ(findText(file, 3 * kMiB, 500, "zz", [&](int64_t p) { reached.push_back(p); }), 100);
  // Forward from 502 to the end, then from the start of the file.
  EXPECT_EQ(reached, (std::vector<int64_t>{502, 502 + kMiB, 502 + 2 * kMiB, 1}));
}

struct AnswerCase {
  std::string answer;
  SearchPattern pattern;
};

TEST(SearchPatternTest, HexPairsAfterAmpersandHAreBytesEverythingElseIsText) {
  const auto text = [](const std::string& t) { return SearchPattern{t, true}; };
  const auto bytes = [](const std::string& b) { return SearchPattern{b, false}; };
  const std::vector<AnswerCase> cases = {
      {"&H4D 5A 90 00", bytes(std::string("\x4d\x5a\x90\x00", 4))},
      {"&H4D5A", bytes("\x4d\x5a")},
      {"&h4d  5a", bytes("\x4d\x5a")},  // small letters, two blanks between the pairs
      {"&HfF", bytes("\xff")},
      {"&H00", bytes(std::string(1, '\0'))},
      {"&H", text("&H")},
      {"&H4D5", text("&H4D5")},    // an odd count of digits
      {"&H4D 5", text("&H4D 5")},  // a lone digit after a blank
      {"&H4G", text("&H4G")},      // no hexadecimal digit
      {"&H4D 5Z", text("&H4D 5Z")},
      {"&H 4D", text("&H 4D")},  // blanks only between pairs
      {"&H4D ", text("&H4D ")},
      {" &H4D", text(" &H4D")},
      {"&X4D", text("&X4D")},
      {"H4D", text("H4D")},
      {"4D 5A", text("4D 5A")},
      {"MZ", text("MZ")},
  };
  for (const auto& c : cases) EXPECT_EQ(searchPatternOf(c.answer), c.pattern) << c.answer;
}

// A file of `size` bytes that are holes except for `pieces`, which are written at their 1-based
// positions (the holes stay holes when the host keeps them; the search must not care).
class SparseSearchTest : public kestrel_test::TempDirTest {
 protected:
  platform::BinaryFile& sparse(int64_t size, const std::vector<Piece>& pieces) {
    file_ = platform::BinaryFile("SPARSE.BIN");
    file_.setLength(0);
    file_.setLength(size);
    for (const auto& p : pieces)
      file_.writeAt(p.position, std::span(reinterpret_cast<const uint8_t*>(p.text.data()), p.text.size()));
    size_ = size;
    return file_;
  }
  // Whether the host keeps the holes of the file.
  bool keepsHoles() const {
    struct stat st {};
    return ::stat("SPARSE.BIN", &st) == 0 && st.st_blocks * 512 < size_;
  }
  std::optional<int64_t> find(int64_t pageStart, const std::string& answer) {
    return findPattern(file_, size_, pageStart, searchPatternOf(answer), {});
  }

  platform::BinaryFile file_;
  int64_t size_ = 0;
};

constexpr int64_t kKiB = 1024;

TEST_F(SparseSearchTest, MatchesUpToTheEdgesOfADataRun) {
  // Data at 64 KiB and at 1 MiB, holes before, between and after.
  const std::string first(64 * kKiB, 'x');
  const std::string second(4 * kKiB, 'y');
  sparse(3 * kMiB, {{64 * kKiB + 1, first},
                    {64 * kKiB + 1 - 7 + 64 * kKiB, "EDGE-UP"},
                    {kMiB + 1, second},
                    {kMiB + 1, "START"},
                    {kMiB + 4 * kKiB - 1, "AB"}});
  EXPECT_EQ(find(1, "edge-up"), 128 * kKiB - 6) << "ends on the run's last byte, a hole after it";
  EXPECT_EQ(find(128 * kKiB, "start"), kMiB + 1) << "starts on the first byte after a hole";
  EXPECT_EQ(find(1, "AB"), kMiB + 4 * kKiB - 1);
  EXPECT_EQ(find(1, "ABx"), std::nullopt) << "a text cannot go on into the hole";
  EXPECT_EQ(find(1, "&H41 42 00 00"), kMiB + 4 * kKiB - 1) << "bytes with zeros can";
  EXPECT_EQ(find(1, "&H00 00 53 54"), kMiB - 1) << "and can begin in a hole";
  EXPECT_EQ(find(1, "&H00 00"), 3) << "zero bytes are found in the first hole";
  EXPECT_EQ(find(kMiB + 10, "edge-up"), 128 * kKiB - 6) << "only holes after the page: wraps around";
  EXPECT_EQ(find(1, "&H78 79"), std::nullopt);
}

TEST_F(SparseSearchTest, PassesOverTheHolesOfAHugeFileWithoutReadingThem) {
  const int64_t size = int64_t{64} << 30;  // 64 GiB, three 64 KiB runs of data
  const std::string data(64 * kKiB, 'd');
  sparse(size, {{1, data}, {size / 2 + 1, data}, {size - 64 * kKiB + 1, data}, {size - 1000, "needle"}});
  std::vector<int64_t> reached;
  EXPECT_EQ(findPattern(file_, size, 1, searchPatternOf("NEEDLE"), [&](int64_t p) { reached.push_back(p); }),
            size - 1000);
  if (!keepsHoles()) GTEST_SKIP() << "the host keeps no holes here";
  // One report a run of data: the blocks of the holes were never looked at.
  EXPECT_EQ(reached.size(), 3u);
  EXPECT_EQ(reached.front(), 7);
}

// Every search over generated files, with holes and without, gives what a plain look at every
// place gives: the first place from the page start + length(pattern) on, then from the start
// up to the 1024-byte step that holds the page start and the 1024 places after it.
class SearchAgreesWithEveryPlace : public SparseSearchTest {
 protected:
  static bool same(uint8_t a, uint8_t b, bool fold) {
    const auto up = [](uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; };
    return fold ? up(a) == up(b) : a == b;
  }
  static std::optional<int64_t> firstIn(const std::string& bytes, const SearchPattern& p, int64_t from, int64_t to) {
    const auto length = static_cast<int64_t>(p.bytes.size());
    for (int64_t q = std::max<int64_t>(from, 1); q <= to && q + length - 1 <= static_cast<int64_t>(bytes.size()); ++q) {
      int64_t j = 0;
      while (j < length && same(static_cast<uint8_t>(bytes[static_cast<std::size_t>(q - 1 + j)]),
                                static_cast<uint8_t>(p.bytes[static_cast<std::size_t>(j)]), p.foldCase))
        ++j;
      if (j == length) return q;
    }
    return std::nullopt;
  }
  static std::optional<int64_t> expected(const std::string& bytes, int64_t pageStart, const SearchPattern& p) {
    const auto length = static_cast<int64_t>(p.bytes.size());
    const auto size = static_cast<int64_t>(bytes.size());
    if (auto q = firstIn(bytes, p, pageStart + length, size)) return q;
    const int64_t step = 1 + 1024 * ((std::max<int64_t>(pageStart, 1) - 1) / 1024);
    return firstIn(bytes, p, 1, step + 1024);
  }
};

TEST_F(SearchAgreesWithEveryPlace, OnGeneratedFiles) {
  std::mt19937 random(12);
  const auto pick = [&](int64_t below) { return static_cast<int64_t>(random() % static_cast<uint64_t>(below)); };
  // Few kinds of byte, so that near misses are common; a zero byte inside the data too.
  const std::string alphabet("aAbBzZ-\0\xe1\xc1", 10);
  for (int round = 0; round < 12; ++round) {
    // Small files, files of a few blocks, and files long enough to be scanned by several threads.
    const int64_t size = round % 3 == 0 ? 1 + pick(9000) : round % 3 == 1 ? pick(300 * kKiB) : 3 * kMiB + pick(kMiB);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::vector<Piece> runs;
    for (int64_t at = pick(16) * 4 * kKiB; at < size; at += (1 + pick(40)) * 4 * kKiB) {
      const int64_t length = std::min(size - at, (1 + pick(24)) * 4 * kKiB);
      std::string run(static_cast<std::size_t>(length), ' ');
      // Mostly one repeated letter in some runs, so that candidates crowd.
      const bool crowded = pick(4) == 0;
      for (auto& c : run) c = crowded && pick(50) != 0 ? 'a' : alphabet[static_cast<std::size_t>(pick(10))];
      bytes.replace(static_cast<std::size_t>(at), run.size(), run);
      runs.push_back({at + 1, run});
    }
    sparse(size, runs);
    for (int query = 0; query < 25; ++query) {
      const int64_t length = 1 + pick(query % 5 == 0 ? 60 : 6);
      if (length > size) continue;
      SearchPattern pattern{
          bytes.substr(static_cast<std::size_t>(pick(size - length + 1)), static_cast<std::size_t>(length)),
          pick(3) != 0};
      // Often a near miss: one byte in the middle changed.
      if (pick(4) == 0) pattern.bytes[pattern.bytes.size() / 2] = 'Z';
      const int64_t pageStart = 1 + pick(size);
      EXPECT_EQ(findPattern(file_, size, pageStart, pattern, {}), expected(bytes, pageStart, pattern))
          << "round " << round << " size " << size << " page start " << pageStart << " length " << length
          << (pattern.foldCase ? " text" : " bytes");
    }
  }
}
// The scan of one block agrees with a plain look at every place for each vector width the
// processor offers, and without vectors: matches near the ends of vectors and of the block, near
// misses, and blocks so crowded with candidates that the scan turns to memmem part-way.
TEST(ScanWidths, EachWidthFindsTheFirstMatchOfABlock) {
  std::vector<int> widths = scanWidths();
  widths.insert(widths.begin(), 0);
  std::mt19937 random(7);
  const auto pick = [&](std::size_t below) { return static_cast<std::size_t>(random() % below); };
  const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  const auto firstMatch = [&](const std::string& bytes, const SearchPattern& p) -> std::optional<std::size_t> {
    for (std::size_t q = 0; q + p.bytes.size() <= bytes.size(); ++q) {
      std::size_t j = 0;
      while (j < p.bytes.size() && (p.foldCase ? up(bytes[q + j]) == up(p.bytes[j]) : bytes[q + j] == p.bytes[j])) ++j;
      if (j == p.bytes.size()) return q;
    }
    return std::nullopt;
  };
  // Candidates at every other place ("ab" repeated, the pattern's rarest bytes alike): the scan
  // turns to memmem early, and the match lies at each place after that in turn.
  for (std::size_t at = 500; at < 800; ++at) {
    std::string block;
    for (int k = 0; k < 2000; ++k) block += "ab";
    const SearchPattern pattern{"ababababababb", true};
    block.replace(at, pattern.bytes.size(), pattern.bytes);
    const auto expected = firstMatch(block, pattern);
    for (const int width : widths) {
      std::string bytes = block;
      EXPECT_EQ(scanBytes(pattern, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), width), expected)
          << "width " << width << " at " << at;
    }
  }
  // A pattern whose last byte would lie just past the block (there a zero byte follows it in
  // memory): no match, at every length of block, so that each vector width meets the block's end
  // at every place of a vector.
  for (std::size_t size = 4; size < 300; ++size) {
    std::string block(size, 'q');
    block.replace(size - 3, 3, "xyz");
    const SearchPattern pattern{std::string("xyz\0", 4), false};
    for (const int width : widths) {
      std::string bytes = block;
      EXPECT_EQ(scanBytes(pattern, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), width), std::nullopt)
          << "width " << width << " size " << size;
    }
  }
  const std::string alphabet("aAbB-\0\xe1", 7);
  for (int round = 0; round < 1200; ++round) {
    const std::size_t size = round % 4 == 0 ? 1 + pick(200) : 1 + pick(5000);
    std::string block(size, 'a');
    const bool crowded = round % 3 == 0;
    for (char& c : block) c = crowded && pick(400) != 0 ? 'a' : alphabet[pick(alphabet.size())];
    const std::size_t length = std::min(size, 1 + pick(round % 5 == 0 ? 70 : 5));
    // In a crowded block the pattern is mostly one near its end, so that the scan has turned to
    // memmem by the time it gets there.
    const std::size_t from = crowded && pick(2) == 0
                                 ? size - length - pick(std::min<std::size_t>(size - length + 1, 200))
                                 : pick(size - length + 1);
    SearchPattern pattern{block.substr(from, length), pick(3) != 0};
    if (pick(3) == 0) pattern.bytes[length / 2] = 'Z';  // often a near miss or none
    const auto expected = firstMatch(block, pattern);
    for (const int width : widths) {
      std::string bytes = block;
      EXPECT_EQ(scanBytes(pattern, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), width), expected)
          << "width " << width << " round " << round << " size " << size << " length " << length;
    }
  }
}

}  // namespace
}  // namespace hexcraft
