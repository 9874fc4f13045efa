// The ZOO reader against archives written out here byte for byte (Debian has no zoo archiver),
// checked against lsar where it is installed.
#include <algorithm>
#include <fstream>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

constexpr uint32_t kTag = 0xFDC4A7DC;

void put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put32At(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct ZooMember {
  std::string shortName, longName, dir, data;
  uint16_t crc = 0;
  bool deleted = false;
  uint8_t type = 2;
};

// A directory entry; `next` and `offset` are filled in when the archive is laid out.
std::vector<uint8_t> entry(const ZooMember& m, uint32_t next, uint32_t offset) {
  std::vector<uint8_t> e;
  put(e, kTag, 4);
  e.push_back(m.type);
  e.push_back(0);  // stored
  put(e, next, 4);
  put(e, offset, 4);
  put(e, (21u << 9) | (2u << 5) | 3u, 2);  // 2001-02-03
  put(e, (4u << 11) | (5u << 5) | 3u, 2);  // 04:05:06
  put(e, m.crc, 2);
  put(e, m.data.size(), 4);
  put(e, m.data.size(), 4);
  e.push_back(2);
  e.push_back(1);
  e.push_back(m.deleted ? 1 : 0);
  e.push_back(0);
  put(e, 0, 4);
  put(e, 0, 2);
  std::string name = m.shortName;
  name.resize(13, '\0');
  e.insert(e.end(), name.begin(), name.end());
  if (m.type == 2) {
    std::vector<uint8_t> var;
    var.push_back(static_cast<uint8_t>(m.longName.empty() ? 0 : m.longName.size() + 1));
    var.push_back(static_cast<uint8_t>(m.dir.empty() ? 0 : m.dir.size() + 1));
    for (const std::string* s : {&m.longName, &m.dir})
      if (!s->empty()) {
        var.insert(var.end(), s->begin(), s->end());
        var.push_back(0);
      }
    var.resize(var.size() + 9, 0);  // system id, attributes, version flag and number
    put(e, var.size(), 2);
    e.push_back(127);  // time zone unknown
    put(e, 0, 2);
    e.insert(e.end(), var.begin(), var.end());
  }
  return e;
}

std::vector<uint8_t> zooArchive(const std::vector<ZooMember>& members) {
  std::vector<uint8_t> a;
  const std::string text = "ZOO 2.10 Archive.\x1A";
  a.insert(a.end(), text.begin(), text.end());
  a.resize(20, 0);
  put(a, kTag, 4);
  put(a, 42, 4);
  put(a, static_cast<uint32_t>(-42), 4);
  a.push_back(2);
  a.push_back(0);
  a.resize(42, 0);
  for (const ZooMember& m : members) {
    const std::size_t size = entry(m, 0, 0).size();
    const auto offset = static_cast<uint32_t>(a.size() + size);
    const auto next = static_cast<uint32_t>(offset + m.data.size());
    const auto e = entry(m, next, offset);
    a.insert(a.end(), e.begin(), e.end());
    a.insert(a.end(), m.data.begin(), m.data.end());
  }
  const auto closing = entry({}, 0, 0);  // the list ends at an entry whose next is 0
  a.insert(a.end(), closing.begin(), closing.end());
  return a;
}

const std::vector<ZooMember> kMembers = {
    {"A.TXT", "longname.text", "dir/sub", "hello", 0x1234, false, 2},
    {"GONE.TXT", "", "", "old", 0x1111, true, 2},
    {"B.TXT", "", "", "abc", 0xBEEF, false, 2},
    {"OLD.DOC", "", "", "version one entry", 0x00FF, false, 1},
};

class ZooTest : public ::testing::Test {
 protected:
  void SetUp() override { useUtc(); }
  TempDir dir_;
};

TEST_F(ZooTest, ListsTheLinkedEntriesAndSkipsDeletedOnes) {
  const auto bytes = zooArchive(kMembers);
  const Listing ours = listBytes(listZoo, bytes);
  ASSERT_TRUE(ours.recognised);
  ASSERT_EQ(ours.members.size(), 3u);
  EXPECT_EQ(ours.members[0].name, "dir/sub/longname.text");
  EXPECT_EQ(ours.members[0].crc, 0x1234u);
  EXPECT_EQ(ours.members[0].uncompressed, 5);
  EXPECT_EQ(stampText(ours.members[0]), "2001-02-03T04:05:06");
  EXPECT_EQ(ours.members[1].name, "B.TXT");
  EXPECT_EQ(ours.members[2].name, "OLD.DOC");
  EXPECT_EQ(ours.members[2].compressed, 17);

  if (!haveTool("lsar")) GTEST_SKIP() << "lsar is not installed";
  const auto path = dir_.path() / "made.zoo";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto theirs = lsarListing(path);
  // lsar lists deleted entries too; the viewer leaves them out.
  std::erase_if(theirs, [](const ToolMember& m) { return m.name == "GONE.TXT"; });
  expectSameMembers(ours.members, theirs);
}

TEST_F(ZooTest, LoopingOrBackwardListEnds) {
  auto bytes = zooArchive(kMembers);
  // The second entry's next points back at the first entry.
  const std::size_t second = 42 + entry(kMembers[0], 0, 0).size() + kMembers[0].data.size();
  put32At(bytes, second + 6, 42);
  EXPECT_EQ(listBytes(listZoo, bytes).members.size(), 1u);
  // An entry pointing at itself.
  put32At(bytes, 42 + 6, 42);
  EXPECT_EQ(listBytes(listZoo, bytes).members.size(), 1u);
  // A next offset beyond the file's end.
  put32At(bytes, 42 + 6, 0x7FFFFFF0u);
  const Listing far = listBytes(listZoo, bytes);
  EXPECT_TRUE(far.recognised);
  EXPECT_EQ(far.members.size(), 1u);
}

TEST_F(ZooTest, HeaderChecks) {
  auto bytes = zooArchive(kMembers);
  EXPECT_FALSE(listBytes(listZoo, {bytes.begin(), bytes.begin() + 30}).recognised);
  auto badMinus = bytes;
  put32At(badMinus, 28, 0);  // the negated first-entry offset no longer agrees
  EXPECT_FALSE(listBytes(listZoo, badMinus).recognised);
  auto badTag = bytes;
  badTag[20] ^= 1;
  EXPECT_FALSE(listBytes(listZoo, badTag).recognised);
  // A long-name length that runs past the variable part falls back to the short name.
  auto badLength = bytes;
  badLength[42 + 56] = 200;
  EXPECT_EQ(listBytes(listZoo, badLength).members.at(0).name, "A.TXT");
}

// Every prefix that ends before the closing entry's fixed part is a cut archive: it lists the
// members whose entry and data it holds whole (a cut exactly at the end of a member's data lists
// that member), and says it is damaged.
TEST_F(ZooTest, TruncatedAtEveryLengthListsAPrefix) {
  const auto bytes = zooArchive(kMembers);
  const std::size_t closingRead = bytes.size() - entry({}, 0, 0).size() + 51;
  // Where the data of each member that is not deleted ends, laid out as zooArchive lays it.
  std::vector<std::size_t> dataEnds;
  for (std::size_t at = 42; const ZooMember& m : kMembers) {
    at += entry(m, 0, 0).size() + m.data.size();
    if (!m.deleted) dataEnds.push_back(at);
  }
  std::size_t before = 0;
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const Listing cut = listBytes(listZoo, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    const auto whole = static_cast<std::size_t>(
        std::count_if(dataEnds.begin(), dataEnds.end(), [&](std::size_t end) { return end <= length; }));
    ASSERT_EQ(cut.members.size(), whole) << length;
    before = cut.members.size();
    if (!cut.members.empty()) {
      EXPECT_EQ(cut.members[0].name.substr(0, 4), "dir/") << length;
    }
    if (cut.recognised) {
      EXPECT_EQ(cut.damaged, length < closingRead) << length;
    }
  }
  EXPECT_EQ(before, 3u);
  // The last member's data is cut off by a byte: the two before it are listed.
  const Listing lastCut = listBytes(
      listZoo, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() - entry({}, 0, 0).size() - 1)});
  EXPECT_EQ(lastCut.members.size(), 2u);
  EXPECT_TRUE(lastCut.damaged);
}

}  // namespace
}  // namespace kestrun::archive::testing
