// ZIP: sizes the headers state and the file cannot back, ZIP64 extras, extended stamps, archives
// made by zip and 7z listed as 7-Zip lists them, streamed archives, encrypted data, and sets
// split by zip -s.
#include <gtest/gtest.h>

#include "archive_listing_support.h"
#include "memory_source.h"
#include "tool_made_archives.h"
#include "volume_sets.h"

namespace kestrun::archive::testing {
namespace {

void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value));
  put16(out, static_cast<uint16_t>(value >> 16));
}
void put64(std::vector<uint8_t>& out, uint64_t value) {
  put32(out, static_cast<uint32_t>(value));
  put32(out, static_cast<uint32_t>(value >> 32));
}

// The end record of a one-member archive whose central directory starts at `central` and runs
// to the end of `out`.
void addEndRecord(std::vector<uint8_t>& out, uint32_t central) {
  const auto directorySize = static_cast<uint32_t>(out.size()) - central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, 1);
  put16(out, 1);
  put32(out, directorySize);
  put32(out, central);
  put16(out, 0);
}

// A local header (no central directory follows) whose ZIP64 extra gives the packed size.
void addLocalMember(std::vector<uint8_t>& out, const std::string& name, uint64_t packed64) {
  put32(out, 0x04034b50);
  put16(out, 45);          // version needed
  put16(out, 0);           // flags
  put16(out, 0);           // stored
  put16(out, 0);           // time
  put16(out, 0x2821);      // date: 1-1-2000
  put32(out, 0x3610a686);  // CRC of "hello"
  put32(out, 0xFFFFFFFF);  // packed size: in the ZIP64 extra
  put32(out, 0xFFFFFFFF);  // size: in the ZIP64 extra
  put16(out, static_cast<uint16_t>(name.size()));
  put16(out, 20);
  out.insert(out.end(), name.begin(), name.end());
  put16(out, 0x0001);
  put16(out, 16);
  put64(out, 5);
  put64(out, packed64);
  for (char c : std::string("hello")) out.push_back(static_cast<uint8_t>(c));
}

TEST(Zip, ZipLocalSizePastTheEndEndsTheListingAsDamaged) {
  // 0xFFFF... is read as the largest 63-bit size; 2^62 and one byte too many are merely past
  // the end of the file, one byte too many runs into the next header. The walk must not step to
  // the next header by adding them to the position. A member whose data would run past the
  // file's end is not listed; without an end record the listing says the archive is damaged.
  for (uint64_t packed : {uint64_t{0xFFFFFFFFFFFFFFFF}, uint64_t{1} << 62, uint64_t{6}}) {
    SCOPED_TRACE(packed);
    std::vector<uint8_t> zip;
    addLocalMember(zip, "a.txt", packed);
    addLocalMember(zip, "b.txt", 5);
    MemorySource source(zip);
    std::vector<std::string> names;
    EXPECT_TRUE(listZip(source, [&](Member&& m) {
      names.push_back(m.name);
      return true;
    }));
    EXPECT_EQ(names.size(), packed == 6 ? 1u : 0u);
    EXPECT_TRUE(source.damaged());
  }
}

TEST(Zip, ZipLocalSizeToTheEndStillReachesTheNextMember) {
  std::vector<uint8_t> zip;
  addLocalMember(zip, "a.txt", 5);
  addLocalMember(zip, "b.txt", 5);
  MemorySource source(zip);
  std::size_t members = 0;
  listZip(source, [&](Member&&) { return ++members, true; });
  EXPECT_EQ(members, 2u);
}

TEST(Zip, Zip64ExtraHoldsOnlyTheFieldsMarkedInTheHeader) {
  // A central header whose packed size alone is 0xFFFFFFFF: its ZIP64 extra holds that one
  // field, the packed size, and the size stays the header's own.
  std::vector<uint8_t> zip;
  addLocalMember(zip, "a.bin", 7);
  const std::string name = "a.bin";
  const auto central = static_cast<uint32_t>(zip.size());
  put32(zip, 0x02014b50);
  put16(zip, 0x031e);      // made by Unix
  put16(zip, 45);          // version needed
  put16(zip, 0);           // flags
  put16(zip, 8);           // deflated
  put16(zip, 0);           // time
  put16(zip, 0x2821);      // date
  put32(zip, 0x3610a686);  // CRC
  put32(zip, 0xFFFFFFFF);  // packed size: in the ZIP64 extra
  put32(zip, 5);           // size
  put16(zip, static_cast<uint16_t>(name.size()));
  put16(zip, 12);  // extra length
  put16(zip, 0);   // comment length
  put16(zip, 0);   // disk
  put16(zip, 0);   // internal attributes
  put32(zip, 0100644u << 16);
  put32(zip, 0);  // local header offset
  zip.insert(zip.end(), name.begin(), name.end());
  put16(zip, 0x0001);
  put16(zip, 8);
  put64(zip, 7);
  addEndRecord(zip, central);
  MemorySource source(zip);
  std::vector<Member> members;
  EXPECT_TRUE(listZip(source, [&](Member&& m) {
    members.push_back(std::move(m));
    return true;
  }));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].compressed, 7);
  EXPECT_EQ(members[0].uncompressed, 5);
}

// Where the central directory says a member's local header lies: the ZIP64 extra holds the
// offset and the disk only when their fields in the header hold all ones, after the sizes that
// are marked so; bytes of the extra beyond those are not read as either.
TEST(Zip, TheLocalHeaderIsFoundThroughTheZip64FieldsMarkedInTheHeader) {
  struct Case {
    const char* what;
    uint32_t packed32;            // 0xFFFFFFFF: in the extra
    uint16_t disk16;              // 0xFFFF: in the extra
    uint32_t offset32;            // 0xFFFFFFFF: in the extra
    std::vector<uint64_t> extra;  // 64-bit fields, then (when the disk is marked) the disk
  };
  const Case cases[] = {
      {"the offset in the extra", 5, 0, 0xFFFFFFFF, {0}},
      {"the packed size marked, more bytes after it", 0xFFFFFFFF, 0, 0, {5, 0x123456789}},
      {"the disk in the extra", 5, 0xFFFF, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> zip;
    addLocalMember(zip, "a.txt", 5);
    const std::string name = "a.txt";
    std::vector<uint8_t> extra;
    for (uint64_t field : c.extra) put64(extra, field);
    if (c.disk16 == 0xFFFF) put32(extra, 0);
    const auto central = static_cast<uint32_t>(zip.size());
    put32(zip, 0x02014b50);
    put16(zip, 0x031e);  // made by Unix
    put16(zip, 45);
    put16(zip, 0);
    put16(zip, 0);           // stored
    put16(zip, 0);           // time
    put16(zip, 0x2821);      // date
    put32(zip, 0x3610a686);  // CRC of "hello"
    put32(zip, c.packed32);
    put32(zip, 5);  // size
    put16(zip, static_cast<uint16_t>(name.size()));
    put16(zip, static_cast<uint16_t>(extra.empty() ? 0 : 4 + extra.size()));
    put16(zip, 0);  // comment length
    put16(zip, c.disk16);
    put16(zip, 0);
    put32(zip, 0100644u << 16);
    put32(zip, c.offset32);
    zip.insert(zip.end(), name.begin(), name.end());
    if (!extra.empty()) {
      put16(zip, 0x0001);
      put16(zip, static_cast<uint16_t>(extra.size()));
      zip.insert(zip.end(), extra.begin(), extra.end());
    }
    addEndRecord(zip, central);
    MemorySource source(zip);
    std::vector<Member> members;
    listZip(source, [&](Member&& m) {
      members.push_back(std::move(m));
      return true;
    });
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "a.txt");
    EXPECT_FALSE(source.damaged());
  }
}

TEST(Zip, ZipExtendedStampsAfter2038AndBefore1970) {
  useUtc();
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed";
  TempDir dir;
  dir.write("in/new", "after the 32-bit signed end\n", "2038-02-01 12:00:00");
  dir.write("in/old", "before the epoch\n", "1960-05-06 07:08:09");
  dir.write("in/mid", "in between\n", "2001-02-03 04:05:06");
  run("cd " + quoted(dir / "in") + " && TZ=UTC zip -q -X- ../stamps.zip new old mid >/dev/null 2>&1");
  const auto members = listFile(dir / "stamps.zip");
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].stamp, "2038-02-01T12:00:00");
  EXPECT_EQ(members[1].stamp, "1960-05-06T07:08:09");
  EXPECT_EQ(members[2].stamp, "2001-02-03T04:05:06");
}

TEST_F(ToolMadeArchives, ZipVariantsMatch7z) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain.zip", "zip -q -r ../plain.zip ."},      {"stored.zip", "zip -q -r -0 ../stored.zip ."},
      {"zip64.zip", "zip -q -r -fz ../zip64.zip ."},  {"encrypted.zip", "zip -q -r -P secret ../encrypted.zip ."},
      {"7z-made.zip", "7z a -tzip ../7z-made.zip ."},
  };
  for (const auto& [name, command] : cases) {
    ASSERT_TRUE(make(command)) << command;
    expectSameAs7z(dir_ / name);
  }
}

TEST_F(ToolMadeArchives, StreamedZipWithoutCentralDirectoryStillLists) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed";
  ASSERT_TRUE(make("zip -q -r - . | cat > ../streamed.zip"));
  const auto whole = listFile(dir_ / "streamed.zip");
  // Cut the central directory off: the local headers and data descriptors must carry it.
  const auto size = std::filesystem::file_size(dir_ / "streamed.zip");
  std::ifstream in(dir_ / "streamed.zip", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  std::ofstream(dir_ / "cut.zip", std::ios::binary) << bytes.substr(0, central);
  const auto cut = listFile(dir_ / "cut.zip");
  ASSERT_EQ(cut.size(), whole.size()) << size;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    EXPECT_EQ(cut[i].name, whole[i].name);
    EXPECT_EQ(cut[i].crc, whole[i].crc);
    EXPECT_EQ(cut[i].packed, whole[i].packed);
    EXPECT_EQ(cut[i].size, whole[i].size);
  }
}

TEST_F(VolumeSets, AZipSplitSetListsWholeFromAnyPartAndNamesAMissingOne) {
  if (!make("zip", "zip -q -X -s 64k ../split.zip A.BIN B.TXT C.BIN")) return;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "split.z03"));
  ASSERT_FALSE(std::filesystem::exists(dir_ / "split.z04"));
  const std::vector<std::string> parts = {"split.z01", "split.z02", "split.z03", "split.zip"};
  const std::vector<std::string> members = {"A.BIN", "B.TXT", "C.BIN"};
  // A.BIN runs through the first three parts; B.TXT and C.BIN start in the third, C.BIN ends in
  // the last. The members whose data lies whole in the parts there are listed.
  expectSet(parts, members, "split.z02", 2);
  // Without the part holding the directory, from the local headers of the parts there.
  expectSet(parts, members, "split.zip", 2);
  expectSet(parts, members, "split.z01", 2);
}

// zip -s names the parts of SET.ZIP SET.z01, SET.z02 ...: the parts are found whatever the case
// of their names.
TEST_F(VolumeSets, APartIsFoundWhateverTheCaseOfItsName) {
  if (!make("zip", "zip -q -X -s 64k ../UPPER.ZIP A.BIN B.TXT C.BIN")) return;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "UPPER.z01"));
  for (const char* part : {"UPPER.ZIP", "UPPER.z02"}) {
    SCOPED_TRACE(part);
    const ServicesListing set = listThroughServices(dir_ / part);
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(names(set), (std::vector<std::string>{"A.BIN", "B.TXT", "C.BIN"}));
  }
}

// Encrypted data, its names in the clear: listed as any other archive.
TEST_F(VolumeSets, EncryptedDataIsListed) {
  if (!make("zip", "zip -q -X -P secret ../locked.zip A.BIN B.TXT")) return;
  const ServicesListing locked = listThroughServices(dir_ / "locked.zip");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(names(locked), (std::vector<std::string>{"A.BIN", "B.TXT"}));
}

}  // namespace
}  // namespace kestrun::archive::testing
