// The ARJ reader against archives that arj makes here, the shared corpus and damaged copies.
#include <zlib.h>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

// Checks listArj against other tools' listings and against archives changed byte by byte. Most of
// the changed ones start as a real archive from makeArchive: headerOffset walks from this main
// header to the wanted one, and patchHeader rewrites a field and renews the CRC, so that the
// reader gets as far as the changed field. Where a broken header is the point, the byte is changed
// without patchHeader. The truncation and stop tests use the archive as arj made it.
constexpr std::size_t kMainHeaderAt = 0;

class ArjTest : public ::testing::Test {
 protected:
  void SetUp() override { useUtc(); }

  // An archive of three members made by arj in a temporary folder, with known stamps.
  std::filesystem::path makeArchive(const std::string& options) {
    if (!haveTool("arj")) return {};
    writeFile(dir_.path() / "in/README.TXT", "Line one\r\nLine two\r\n");
    writeFile(dir_.path() / "in/EMPTY.DAT", "");
    writeFile(dir_.path() / "in/SUB/DATA.BIN", std::string(3000, 'x') + "tail");
    EXPECT_EQ(std::system(("cd '" + (dir_.path() / "in").string() +
                           "' && touch -d '2001-02-03 04:05:06' README.TXT && "
                           "touch -d '1999-12-31 23:59:58' EMPTY.DAT && touch -d '2000-01-01 00:00:00' SUB/DATA.BIN")
                              .c_str()),
              0);
    const auto archive = dir_.path() / ("made" + options + ".arj");
    // Whether arj made the archive is told by the archive being there.
    [[maybe_unused]] const int status =
        std::system(("cd '" + (dir_.path() / "in").string() + "' && TZ=UTC arj a -y -r " + options + " '" +
                     archive.string() + "' README.TXT EMPTY.DAT SUB >/dev/null 2>&1")
                        .c_str());
    return std::filesystem::exists(archive) ? archive : std::filesystem::path{};
  }

  TempDir dir_;
};

// Offset of the n-th header (0 = main header) of an intact archive.
std::size_t le16(const std::vector<uint8_t>& a, std::size_t at) {
  // Low byte first: 0x60, 0xEA gives 0xEA60. Both bytes must lie inside the vector. The wide
  // result lets headerOffset shift it by 16 without loss.
  return static_cast<std::size_t>(a[at]) | (static_cast<std::size_t>(a[at + 1]) << 8);
}

// Each header is a 2-byte id, a 2-byte basic size, the basic header and its 4-byte CRC, then
// extended headers up to a zero size, then the packed data. Nothing is checked on the way, so the
// archive must be intact and hold at least n headers before the wanted one.
std::size_t headerOffset(const std::vector<uint8_t>& a, int n) {
  std::size_t pos = kMainHeaderAt;
  for (int i = 0; i < n; ++i) {
    const std::size_t basic = le16(a, pos + 2);
    // Lands on the first extended size: with a basic size of 46 that is 4 + 46 + 4 = 54 bytes on.
    // Each extended header then takes its 2-byte size, its data and a 4-byte CRC.
    std::size_t next = pos + 4 + basic + 4;
    while (le16(a, next) != 0) next += 2u + le16(a, next) + 4u;
    // Steps over the zero size that ended the loop.
    next += 2;
    // No packed data follows the main header, so its bytes at this place must not be added as a
    // size.
    const bool isMain = i == 0;
    // The packed size is four bytes at field 12 of the basic header, which is 16 from the id. It
    // is joined from two halves: 0x1234 and 0x0001 give 0x11234.
    const std::size_t compressed = isMain ? 0u : le16(a, pos + 16) | (le16(a, pos + 18) << 16);
    pos = next + compressed;
  }
  return pos;
}

// Rewrites a basic-header byte and puts the header CRC right again.
void patchHeader(std::vector<uint8_t>& a, std::size_t header, std::size_t field, std::vector<uint8_t> bytes) {
  // `field` counts from the start of the basic header, behind the id and size: field 12 is byte
  // header + 16. The new bytes must stay inside the basic header.
  std::copy(bytes.begin(), bytes.end(), a.begin() + static_cast<std::ptrdiff_t>(header + 4 + field));
  const std::size_t basic = le16(a, header + 2);
  // Covers the basic header alone, without id and size, and must be computed after the copy above.
  // It is stored low byte first right behind that header.
  const auto crc = static_cast<uint32_t>(crc32(0UL, a.data() + header + 4, static_cast<uInt>(basic)));
  for (int i = 0; i < 4; ++i)
    a[header + 4 + basic + static_cast<std::size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST_F(ArjTest, MatchesLsarAnd7zOnArchivesMadeByArj) {
  for (const std::string options : {"", "-m0"}) {
    SCOPED_TRACE("arj a " + options);
    const auto archive = makeArchive(options);
    if (archive.empty()) GTEST_SKIP() << "arj is not installed";
    const Listing ours = listBytes(listArj, readFile(archive));
    ASSERT_TRUE(ours.recognised);
    ASSERT_EQ(ours.members.size(), 3u);
    EXPECT_EQ(ours.members[0].name, "README.TXT");
    EXPECT_EQ(stampText(ours.members[0]), "2001-02-03T04:05:06");
    EXPECT_EQ(ours.members[2].name, "SUB/DATA.BIN");
    EXPECT_EQ(ours.members[2].uncompressed, 3004);
    // Only the default method packs; with -m0 the data is stored as it is.
    if (options.empty()) {
      EXPECT_LT(ours.members[2].compressed, 3004);
    }
    if (haveTool("lsar")) expectSameMembers(ours.members, lsarListing(archive));
    // 7z reads the Unix time_t of arj's UNIX host headers as a DOS stamp, so only the rest counts.
    if (haveTool("7z")) expectSameMembers(ours.members, sevenZipListing(archive), {.stamp = false});
  }
}

TEST_F(ArjTest, MatchesCorpusListing) {
  for (const std::string file : {"made/arj_default.arj", "made/arj_store.arj"}) {
    SCOPED_TRACE(file);
    if (!corpusHas(file)) GTEST_SKIP() << kNoCorpus;
    const Listing ours = listBytes(listArj, readFile(corpusDir() / file));
    ASSERT_TRUE(ours.recognised);
    // The 7z rows give blank or 2003-01-06 stamps for these UNIX host archives; lsar's are right.
    expectSameMembers(ours.members, expectedRows(file, "lsar"));
    expectSameMembers(ours.members, expectedRows(file, "7z"), {.stamp = false});
  }
}

TEST_F(ArjTest, DosHostStampAndDirectoryEntry) {
  const auto archive = makeArchive("-m0");
  if (archive.empty()) GTEST_SKIP() << "arj is not installed";
  auto bytes = readFile(archive);
  // Number 1 is the first member, as number 0 is the main header.
  const std::size_t first = headerOffset(bytes, 1);
  // Host OS MS-DOS with the DOS stamp 1994-07-15 13:45:30, and the second member a directory.
  patchHeader(bytes, first, 3, {0});
  // Time before date, each low byte first. 0x6DAF is 13:45 and 15 two-second units; 0x1CEF is year
  // 14 after 1980, month 7, day 15.
  patchHeader(bytes, first, 8, {0xAF, 0x6D, 0xEF, 0x1C});
  // File type 3 marks a folder, which the listing shows by a slash after the name. The earlier
  // patches left the sizes alone, so the walk to header 2 still holds.
  patchHeader(bytes, headerOffset(bytes, 2), 6, {3});
  const Listing ours = listBytes(listArj, bytes);
  ASSERT_EQ(ours.members.size(), 3u);
  EXPECT_EQ(stampText(ours.members[0]), "1994-07-15T13:45:30");
  EXPECT_EQ(ours.members[1].name, "EMPTY.DAT/");
}

TEST_F(ArjTest, SelfExtractorStubAndOtherFormats) {
  const auto archive = makeArchive("-m0");
  if (archive.empty()) GTEST_SKIP() << "arj is not installed";
  const auto bytes = readFile(archive);
  std::vector<uint8_t> withStub(5000 + bytes.size(), 0x90);
  withStub[100] = 0x60;  // a stray header id inside the stub fails its checks
  withStub[101] = 0xEA;
  std::copy(bytes.begin(), bytes.end(), withStub.begin() + 5000);
  EXPECT_EQ(listBytes(listArj, withStub).members.size(), 3u);

  EXPECT_FALSE(listBytes(listArj, {}).recognised);
  EXPECT_FALSE(listBytes(listArj, {'P', 'K', 3, 4, 0, 0, 0, 0}).recognised);
  auto badCrc = bytes;
  badCrc[10] ^= 1;  // the main header no longer matches its CRC: an ARJ archive, damaged
  const auto damaged = listBytes(listArj, badCrc);
  EXPECT_TRUE(damaged.recognised);
  EXPECT_TRUE(damaged.damaged);
  EXPECT_TRUE(damaged.members.empty());
}

TEST_F(ArjTest, TruncatedAtEveryLengthListsAPrefix) {
  const auto archive = makeArchive("");
  if (archive.empty()) GTEST_SKIP() << "arj is not installed";
  const auto bytes = readFile(archive);
  const Listing whole = listBytes(listArj, bytes);
  EXPECT_FALSE(whole.damaged);
  // Every archive closes with an end header (0x60 0xEA and a size of 0): any shorter prefix that
  // is still taken for an ARJ is a cut one.
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0x60, 0xEA, 0, 0}));
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const Listing cut = listBytes(listArj, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    ASSERT_LE(cut.members.size(), whole.members.size()) << length;
    for (std::size_t i = 0; i < cut.members.size(); ++i) EXPECT_EQ(cut.members[i].name, whole.members[i].name);
    if (cut.recognised && length < bytes.size()) {
      EXPECT_TRUE(cut.damaged) << length;
    }
    // Short of the last member's last byte, that member is not listed.
    if (length < bytes.size() - 4) {
      EXPECT_LT(cut.members.size(), whole.members.size()) << length;
    }
  }
}

// A stated size past the file's end is a cut archive: the member is not listed.
TEST_F(ArjTest, HugeClaimedSizeEndsTheListingAsDamaged) {
  const auto archive = makeArchive("-m0");
  if (archive.empty()) GTEST_SKIP() << "arj is not installed";
  auto bytes = readFile(archive);
  patchHeader(bytes, headerOffset(bytes, 1), 12, {0xFF, 0xFF, 0xFF, 0xFF});
  const Listing ours = listBytes(listArj, bytes);
  EXPECT_TRUE(ours.recognised);
  EXPECT_TRUE(ours.members.empty());
  EXPECT_TRUE(ours.damaged);
  EXPECT_FALSE(listBytes(listArj, readFile(archive)).damaged);
}

TEST_F(ArjTest, SinkCanStopTheListing) {
  const auto archive = makeArchive("-m0");
  if (archive.empty()) GTEST_SKIP() << "arj is not installed";
  const auto bytes = readFile(archive);
  MemorySource source{bytes};
  int calls = 0;
  // The sink accepts the first member (1 < 2) and refuses the second, so the third is never handed
  // over. The result is still true: stopping early does not mean that the format was not
  // recognised.
  EXPECT_TRUE(listArj(source, [&](Member&&) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace kestrun::archive::testing
