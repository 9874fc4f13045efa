// The LZH reader against the shared corpus, headers of each level written out here, and damage.
#include <cstring>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

class LzhTest : public ::testing::Test {
 protected:
  void SetUp() override { useUtc(); }
};

void put16(std::vector<uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void append(std::vector<uint8_t>& b, std::string_view text) { b.insert(b.end(), text.begin(), text.end()); }

// A level 0 or 1 header for a stored member with `data`; level 1 gets the extended headers `ext`
// (each already framed as type, data and next size, the last with next size 0).
std::vector<uint8_t> level01(int level, const std::string& name, const std::string& data, uint16_t crc,
                             uint32_t dosStamp, const std::vector<uint8_t>& ext = {}) {
  std::vector<uint8_t> h(22, 0);
  append(h, name);
  h.resize(h.size() + (level == 0 ? 2 : 5), 0);
  std::memcpy(h.data() + 2, "-lh0-", 5);
  put32(h, 7, static_cast<uint32_t>(data.size() + ext.size()));
  put32(h, 11, static_cast<uint32_t>(data.size()));
  put32(h, 15, dosStamp);
  h[19] = 0x20;
  h[20] = static_cast<uint8_t>(level);
  h[21] = static_cast<uint8_t>(name.size());
  put16(h, 22 + name.size(), crc);
  if (level == 1) {
    h[24 + name.size()] = 'M';
  }
  h[0] = static_cast<uint8_t>(h.size() - 2);
  return h;
}

void fixChecksum(std::vector<uint8_t>& h) {
  unsigned sum = 0;
  for (std::size_t i = 2; i < h.size(); ++i) sum += h[i];
  h[1] = static_cast<uint8_t>(sum);
}

// One extended header: its type and data, and room for the size of the next one.
std::vector<uint8_t> extHeader(uint8_t type, std::string_view data) {
  std::vector<uint8_t> e{type};
  append(e, data);
  e.resize(e.size() + 2, 0);
  return e;
}

// Chains extended headers: each one's last two bytes give the size of the one after it.
std::vector<uint8_t> chain(const std::vector<std::vector<uint8_t>>& parts, uint16_t& firstSize) {
  std::vector<uint8_t> all;
  firstSize = parts.empty() ? 0 : static_cast<uint16_t>(parts[0].size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<uint8_t> p = parts[i];
    put16(p, p.size() - 2, i + 1 < parts.size() ? static_cast<unsigned>(parts[i + 1].size()) : 0u);
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

// A level 2 header for a stored member; the name and directory go into extended headers.
std::vector<uint8_t> level2(const std::vector<std::vector<uint8_t>>& exts, const std::string& data, uint16_t crc,
                            uint32_t unixTime, const char* method = "-lh0-") {
  uint16_t first = 0;
  const auto ext = chain(exts, first);
  std::vector<uint8_t> h(26, 0);
  std::memcpy(h.data() + 2, method, 5);
  put32(h, 7, static_cast<uint32_t>(data.size()));
  put32(h, 11, static_cast<uint32_t>(data.size()));
  put32(h, 15, unixTime);
  h[19] = 0x20;
  h[20] = 2;
  put16(h, 21, crc);
  h[23] = 'U';
  put16(h, 24, first);
  h.insert(h.end(), ext.begin(), ext.end());
  put16(h, 0, static_cast<unsigned>(h.size()));
  append(h, data);
  return h;
}

TEST_F(LzhTest, HeaderLevelsWrittenOutHere) {
  constexpr uint32_t kDos = 0x1CEF6DAF;  // 1994-07-15 13:45:30
  std::vector<uint8_t> archive = level01(0, "DOS\\FILE.TXT", "", 0xFDAD, kDos);
  fixChecksum(archive);
  append(archive, "");

  // Level 1: the extended headers carry a directory (0xFF separators) and a Unix time that
  // overrides the DOS stamp; the skip size counts them and the data.
  uint16_t first = 0;
  const auto ext =
      chain({extHeader(0x02, "one\xFFtwo\xFF"), extHeader(0x54, std::string("\x81\x51\x01\x00", 4))}, first);
  std::vector<uint8_t> one = level01(1, "A.TXT", "hello", 0x1234, kDos, ext);
  put16(one, one.size() - 2, first);
  fixChecksum(one);
  archive.insert(archive.end(), one.begin(), one.end());
  archive.insert(archive.end(), ext.begin(), ext.end());
  append(archive, "hello");

  // Level 2: file name, a UTF-16 name that wins over it, and a directory entry.
  const auto two = level2({extHeader(0x01, "plain.txt"), extHeader(0x44, std::string("\xE4\x00\x2E\x00\x63\x00", 6))},
                          "abc", 0xBEEF, 86401);
  archive.insert(archive.end(), two.begin(), two.end());
  const auto dir = level2({extHeader(0x02, "tree\xFF")}, "", 0, 86401, "-lhd-");
  archive.insert(archive.end(), dir.begin(), dir.end());
  archive.push_back(0);  // end marker
  append(archive, "junk after the end marker");

  const Listing ours = listBytes(listLzh, archive);
  ASSERT_TRUE(ours.recognised);
  ASSERT_EQ(ours.members.size(), 4u);
  const struct {
    const char* name;
    uint32_t crc;
    int64_t compressed, uncompressed;
    const char* stamp;
  } expected[] = {
      {"DOS/FILE.TXT", 0xFDAD, 0, 0, "1994-07-15T13:45:30"},
      {"one/two/A.TXT", 0x1234, 5, 5, "1970-01-02T00:00:01"},
      {"\x84.c", 0xBEEF, 3, 3, "1970-01-02T00:00:01"},
      {"tree/", 0, 0, 0, "1970-01-02T00:00:01"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ours.members[i].name, expected[i].name);
    EXPECT_EQ(ours.members[i].crc, expected[i].crc);
    EXPECT_EQ(ours.members[i].compressed, expected[i].compressed);
    EXPECT_EQ(ours.members[i].uncompressed, expected[i].uncompressed);
    EXPECT_EQ(stampText(ours.members[i]), expected[i].stamp);
  }

  // A header whose checksum fails is no header: the listing starts at the next intact one, as
  // after a self-extracting stub.
  archive[1] ^= 0x55;
  const Listing damaged = listBytes(listLzh, archive);
  ASSERT_EQ(damaged.members.size(), 3u);
  EXPECT_EQ(damaged.members[0].name, "one/two/A.TXT");
}

// Corpus rows that the reference tools get wrong, with what the headers really hold.
struct Correction {
  const char* file;
  std::size_t member;
  std::string name;   // empty: the tool's name is right
  std::string stamp;  // empty: the tool's stamp is right
};
// filename_utf16: 7z cannot decode the names (it shows "______" or Shift-JIS bytes). The reader
// takes the UTF-16 names (ext. headers 0x44/0x45) where the archive has them, with "?" for what
// code page 437 cannot show, and keeps the Shift-JIS bytes of names stored only that way.
// header3: 7z cannot open it and lsar's 1658 stamp is wrong; lhasa and bsdtar give 1970-01-02.
const std::string kUmlautDir = "\x9A\x99\x8E\x81\x94\x84/";
const std::string kUmlautFile = "\x84\x94\x81\x8E\x99\x9A.txt";
const Correction kCorrections[] = {
    {"test_read_format_lha_filename_utf16.lzh", 0, kUmlautDir + kUmlautFile, ""},
    {"test_read_format_lha_filename_utf16.lzh", 1, kUmlautDir, ""},
    {"test_read_format_lha_filename_utf16.lzh", 2,
     kUmlautDir + "\x83"
                  "e\x83X\x83g.txt",
     ""},
    {"test_read_format_lha_filename_utf16.lzh", 3,
     "??"
     "?/" +
         kUmlautFile,
     ""},
    {"test_read_format_lha_filename_utf16.lzh", 4,
     "\x83"
     "e\x83X\x83g/",
     ""},
    {"test_read_format_lha_filename_utf16.lzh", 5, kUmlautFile, ""},
};

TEST_F(LzhTest, MatchesCorpusListing) {
  if (!corpusHas("expected.tsv")) GTEST_SKIP() << kNoCorpus;
  for (const std::string file :
       {"made/lzh_lv0.lzh", "made/lzh_lv1.lzh", "made/lzh_lv2.lzh", "test_read_format_lha_bugfix_0.lzh",
        "test_read_format_lha_filename_utf16.lzh", "test_read_format_lha_header0.lzh",
        "test_read_format_lha_header1.lzh", "test_read_format_lha_header2.lzh", "test_read_format_lha_lh6.lzh",
        "test_read_format_lha_withjunk.lzh"}) {
    SCOPED_TRACE(file);
    const Listing ours = listBytes(listLzh, readFile(corpusDir() / file));
    ASSERT_TRUE(ours.recognised);
    auto expected = expectedRows(file, "7z");
    for (const Correction& c : kCorrections) {
      if (file != c.file || c.member >= expected.size()) continue;
      if (!c.name.empty()) expected[c.member].name = c.name;
      if (!c.stamp.empty()) expected[c.member].stamp = c.stamp;
    }
    expectSameMembers(ours.members, expected);
  }
}

TEST_F(LzhTest, LevelThreeHeaders) {
  const auto file = corpusDir() / "test_read_format_lha_header3.lzh";
  if (!corpusHas(file)) GTEST_SKIP() << kNoCorpus;
  const Listing ours = listBytes(listLzh, readFile(file));
  ASSERT_TRUE(ours.recognised);
  auto expected = expectedRows("test_read_format_lha_header3.lzh", "lsar");
  for (auto& row : expected) row.stamp = "1970-01-02T00:00:01";  // lsar says 1658
  expectSameMembers(ours.members, expected);
}

TEST_F(LzhTest, MatchesLhasaAndLsarListingWithStub) {
  const auto file = corpusDir() / "made/lzh_lv1.lzh";
  if (!corpusHas(file)) GTEST_SKIP() << kNoCorpus;
  std::vector<uint8_t> bytes(3000, 'M');
  const auto archive = readFile(file);
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  const Listing ours = listBytes(listLzh, bytes);
  ASSERT_TRUE(ours.recognised);
  EXPECT_EQ(ours.members.size(), 3u);
  if (haveTool("lsar")) expectSameMembers(ours.members, lsarListing(file));
}

TEST_F(LzhTest, TruncatedAtEveryLengthListsAPrefix) {
  const auto file = corpusDir() / "test_read_format_lha_header1.lzh";
  if (!corpusHas(file)) GTEST_SKIP() << kNoCorpus;
  const auto bytes = readFile(file);
  const Listing whole = listBytes(listLzh, bytes);
  ASSERT_EQ(whole.members.size(), 6u);
  EXPECT_FALSE(whole.damaged);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const Listing cut = listBytes(listLzh, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    ASSERT_LE(cut.members.size(), whole.members.size()) << length;
    for (std::size_t i = 0; i < cut.members.size(); ++i) EXPECT_EQ(cut.members[i].name, whole.members[i].name);
  }
  // The last member's data ends before the closing 0 byte: without its last byte that member is
  // cut off; without the 0 byte alone the archive is whole (archives without it exist).
  ASSERT_EQ(bytes.back(), 0);
  const auto prefix = [&](std::size_t drop) {
    return listBytes(listLzh, {bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(drop)});
  };
  EXPECT_EQ(prefix(1).members.size(), 6u);
  EXPECT_FALSE(prefix(1).damaged);
  EXPECT_EQ(prefix(2).members.size(), 5u);
  EXPECT_TRUE(prefix(2).damaged);
}

// A stated size past the file's end is a cut archive: the member is not listed.
TEST_F(LzhTest, HugeClaimedSizeEndsTheListingAsDamaged) {
  auto archive = level2({extHeader(0x01, "big.bin")}, "abc", 1, 0);
  put32(archive, 7, 0xFFFFFFF0u);
  const auto second = level2({extHeader(0x01, "next.bin")}, "", 2, 0);
  archive.insert(archive.end(), second.begin(), second.end());
  const Listing ours = listBytes(listLzh, archive);
  EXPECT_TRUE(ours.recognised);
  EXPECT_TRUE(ours.members.empty());
  EXPECT_TRUE(ours.damaged);
}

TEST_F(LzhTest, OtherFormatsAreNotLzh) {
  EXPECT_FALSE(listBytes(listLzh, {}).recognised);
  EXPECT_FALSE(listBytes(listLzh, {0}).recognised);
  std::vector<uint8_t> text;
  append(text, "This text mentions -lh5- and -lz4- but holds no header.");
  EXPECT_FALSE(listBytes(listLzh, text).recognised);
}

}  // namespace
}  // namespace kestrun::archive::testing
