// The ARC/PAK reader against archives that arc makes here, the shared corpus and damaged copies.
#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

class ArcTest : public ::testing::Test {
 protected:
  void SetUp() override { useUtc(); }

  std::filesystem::path makeArchive(const std::string& command) {
    if (!haveTool("arc")) return {};
    const auto in = dir_.path() / "in";
    writeFile(in / "README.TXT", "Line one\r\nLine two\r\n");
    writeFile(in / "EMPTY.DAT", "");
    writeFile(in / "DATA.BIN", std::string(3000, 'x') + "tail");
    const auto archive = dir_.path() / (command + ".arc");
    // Whether arc made the archive is told by the archive being there.
    [[maybe_unused]] const int status =
        std::system(("cd '" + in.string() +
                     "' && touch -d '2001-02-03 04:05:06' README.TXT && "
                     "touch -d '1999-12-31 23:59:58' EMPTY.DAT && touch -d '2000-01-01 00:00:00' DATA.BIN && "
                     "TZ=UTC arc " +
                     command + " '" + archive.string() + "' README.TXT EMPTY.DAT DATA.BIN >/dev/null 2>&1")
                        .c_str());
    return std::filesystem::exists(archive) ? archive : std::filesystem::path{};
  }

  TempDir dir_;
};

TEST_F(ArcTest, MatchesLsarOnArchivesMadeByArc) {
  for (const std::string command : {"a", "as"}) {
    SCOPED_TRACE("arc " + command);
    const auto archive = makeArchive(command);
    if (archive.empty()) GTEST_SKIP() << "arc is not installed";
    const Listing ours = listBytes(listArc, readFile(archive));
    ASSERT_TRUE(ours.recognised);
    ASSERT_EQ(ours.members.size(), 3u);
    EXPECT_EQ(ours.members[0].name, "DATA.BIN");  // arc keeps its members sorted by name
    // README.TXT was given first on the command line but sorts last, hence index 2.
    EXPECT_EQ(stampText(ours.members[2]), "2001-02-03T04:05:06");
    if (haveTool("lsar")) expectSameMembers(ours.members, lsarListing(archive));
  }
}

TEST_F(ArcTest, MatchesCorpusListing) {
  for (const std::string file : {"made/arcdflt.arc", "made/arcstore.arc"}) {
    SCOPED_TRACE(file);
    if (!corpusHas(file)) GTEST_SKIP() << kNoCorpus;
    const Listing ours = listBytes(listArc, readFile(corpusDir() / file));
    ASSERT_TRUE(ours.recognised);
    expectSameMembers(ours.members, expectedRows(file, "lsar"));  // 7z cannot read ARC
  }
}

// A header written out here: marker, method, 13-byte name, sizes, DOS date and time, CRC-16.
std::vector<uint8_t> header(uint8_t method, const std::string& name, uint32_t compressed, uint32_t original) {
  // Offsets in the result: marker 0, method 1, name 2 to 14, packed size 15 to 18, date 19, time
  // 21, CRC 23, original size 25 to 28.
  std::vector<uint8_t> h{0x1A, method};
  std::string field = name;
  // Fills a short name with zeros: "OLD.TXT" has 7 characters and gets 6 zeros.
  field.resize(13, '\0');
  h.insert(h.end(), field.begin(), field.end());
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(compressed >> (8 * i)));
  // Low byte first, date before time: 0x1CEF is year 14 after 1980, month 7, day 15; 0x6DAF is 13
  // hours, 45 minutes, 15 two-second units. The CRC is 0x1234.
  for (const int b : {0xEF, 0x1C, 0xAF, 0x6D, 0x34, 0x12}) h.push_back(static_cast<uint8_t>(b));  // 1994-07-15 13:45:30
  // Method 1 has the short header of 25 bytes; the others take 29.
  if (method != 1)
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<uint8_t>(original >> (8 * i)));
  // As many filler bytes as the size field claims, so that a following header starts where the
  // reader looks for it.
  h.insert(h.end(), compressed, 'd');
  return h;
}

TEST_F(ArcTest, OldStoredShortHeaderAndPakMethods) {
  std::vector<uint8_t> archive = header(1, "OLD.TXT", 4, 0);
  for (const auto& part : {header(10, "CRUSHED.DAT", 2, 9), header(11, "DISTILL.DAT", 3, 7)})
    archive.insert(archive.end(), part.begin(), part.end());
  // Method 0 ends the archive. The text behind it must not count as a fourth member.
  archive.insert(archive.end(), {0x1A, 0x00, 'P', 'A', 'K', ' ', 'e', 'x', 't', 'r', 'a'});
  const Listing ours = listBytes(listArc, archive);
  ASSERT_TRUE(ours.recognised);
  ASSERT_EQ(ours.members.size(), 3u);
  EXPECT_EQ(ours.members[0].name, "OLD.TXT");
  EXPECT_EQ(ours.members[0].uncompressed, 4);  // method 1 stores no original size: it is the stored one
  EXPECT_EQ(ours.members[1].uncompressed, 9);
  EXPECT_EQ(ours.members[2].compressed, 3);
  EXPECT_EQ(ours.members[2].crc, 0x1234u);
  EXPECT_EQ(stampText(ours.members[2]), "1994-07-15T13:45:30");
}

TEST_F(ArcTest, OtherBytesAreNotArc) {
  EXPECT_FALSE(listBytes(listArc, {}).recognised);
  EXPECT_FALSE(listBytes(listArc, {0x1A}).recognised);
  EXPECT_TRUE(listBytes(listArc, {0x1A, 0x00}).recognised);                // an archive without members
  EXPECT_FALSE(listBytes(listArc, header(12, "X.TXT", 0, 0)).recognised);  // no such method
  EXPECT_FALSE(listBytes(listArc, header(2, "", 0, 0)).recognised);        // no name
  // The hex escape ends at the dot, so the name holds the single control byte 1 after the A.
  auto control = header(2, "A\x01.TXT", 0, 0);
  EXPECT_FALSE(listBytes(listArc, control).recognised);
}

TEST_F(ArcTest, TruncatedAtEveryLengthListsAPrefix) {
  const auto archive = makeArchive("a");
  if (archive.empty()) GTEST_SKIP() << "arc is not installed";
  const auto bytes = readFile(archive);
  const Listing whole = listBytes(listArc, bytes);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const Listing cut = listBytes(listArc, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    // Must stop the test on failure, because the loop below indexes the whole listing with the cut
    // listing's positions.
    ASSERT_LE(cut.members.size(), whole.members.size()) << length;
    for (std::size_t i = 0; i < cut.members.size(); ++i) EXPECT_EQ(cut.members[i].name, whole.members[i].name);
  }
}

// A stated size past the file's end is a cut archive: the member is not listed.
TEST_F(ArcTest, HugeClaimedSizeEndsTheListingAsDamaged) {
  auto archive = header(2, "BIG.BIN", 5, 5);
  for (std::size_t i = 15; i < 19; ++i) archive[i] = 0xFF;
  const auto next = header(2, "NEXT.BIN", 0, 0);
  archive.insert(archive.end(), next.begin(), next.end());
  const Listing ours = listBytes(listArc, archive);
  EXPECT_TRUE(ours.recognised);
  EXPECT_TRUE(ours.members.empty());
  EXPECT_TRUE(ours.damaged);
}

}  // namespace
}  // namespace kestrun::archive::testing
