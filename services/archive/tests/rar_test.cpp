// RAR: sets of volumes, written out here (no installable tool writes RAR). A member split across
// two volumes lists once, with its whole packed size and the CRC its last part's header holds;
// without the second volume it is not listed, and the listing names the missing part.
#include <gtest/gtest.h>

#include <zlib.h>

#include "archive_listing_support.h"

namespace kestrun::archive::testing {
namespace {

using Bytes = std::vector<uint8_t>;

void vint(Bytes& out, uint64_t value) {
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(byte);
  } while (value != 0);
}

void le32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A RAR 5 header: its CRC, its size and `body` (type, flags and the fields after them).
void header(Bytes& out, const Bytes& body) {
  Bytes sized;
  vint(sized, body.size());
  sized.insert(sized.end(), body.begin(), body.end());
  le32(out, static_cast<uint32_t>(::crc32(0, sized.data(), static_cast<uInt>(sized.size()))));
  out.insert(out.end(), sized.begin(), sized.end());
}

constexpr uint64_t kContinued = 0x0008;  // data begun in the volume before
constexpr uint64_t kContinues = 0x0010;  // data goes on in the next volume

// One volume: the signature, a main header marked as a volume, the file headers with their
// data, and the end header, which says whether a volume follows.
struct FilePart {
  std::string name;
  std::string data;  // the part of the (stored) data in this volume
  uint64_t size;     // the whole file's size
  uint32_t crc;      // the header's CRC: of this part's data, of the whole file in its last part
  uint64_t flags;    // kContinued, kContinues
};

Bytes volume(const std::vector<FilePart>& files, bool last) {
  Bytes out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};
  header(out, {1, 0, 1});  // main: no extra or data, archive flags: a volume
  for (const FilePart& file : files) {
    Bytes body;
    vint(body, 2);                    // file header
    vint(body, 0x0002 | file.flags);  // a data area follows
    vint(body, file.data.size());
    vint(body, 0x0004);  // file flags: the CRC is stored
    vint(body, file.size);
    vint(body, 0x20);  // attributes
    le32(body, file.crc);
    vint(body, 0);  // stored
    vint(body, 0);  // Windows
    vint(body, file.name.size());
    body.insert(body.end(), file.name.begin(), file.name.end());
    header(out, body);
    out.insert(out.end(), file.data.begin(), file.data.end());
  }
  header(out, {5, 0, static_cast<uint8_t>(last ? 0 : 1)});  // end: not the last volume
  return out;
}

uint32_t crcOf(const std::string& text) {
  return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

TEST(Rar, AMemberSplitAcrossVolumesListsOnceFromAnyPartAndAMissingPartIsNamed) {
  TempDir dir;
  const std::string a = "the first member, split in two";
  const std::string b = "the second, whole";
  const std::string head = a.substr(0, 10), tail = a.substr(10);
  for (const std::string style : {"new", "old"}) {
    SCOPED_TRACE(style);
    const std::string first = style == "new" ? "set.part1.rar" : "set.rar";
    const std::string second = style == "new" ? "set.part2.rar" : "set.r00";
    const Bytes one = volume({{"A.TXT", head, a.size(), crcOf(head), kContinues}}, false);
    const Bytes two =
        volume({{"A.TXT", tail, a.size(), crcOf(a), kContinued}, {"B.TXT", b, b.size(), crcOf(b), 0}}, true);
    writeFile(dir / first, std::string(one.begin(), one.end()));
    writeFile(dir / second, std::string(two.begin(), two.end()));
    for (const std::string& opened : std::vector<std::string>{first, second}) {
      SCOPED_TRACE(opened);
      const ServicesListing set = listThroughServices(dir / opened);
      EXPECT_EQ(set.status, 1);
      ASSERT_EQ(set.members.size(), 2u);
      EXPECT_EQ(set.members[0].name, "A.TXT");
      EXPECT_EQ(set.members[0].packed, static_cast<int64_t>(a.size()));
      EXPECT_EQ(set.members[0].size, static_cast<int64_t>(a.size()));
      EXPECT_EQ(set.members[0].crc, crcOf(a));
      EXPECT_EQ(set.members[1].name, "B.TXT");
    }
    // Without the second volume: the split member is not whole, and the part is named.
    std::filesystem::remove(dir / second);
    const ServicesListing alone = listThroughServices(dir / first);
    EXPECT_EQ(alone.status, kArchivePartMissing);
    EXPECT_EQ(alone.missingPart, second);
    EXPECT_TRUE(alone.members.empty());
    std::filesystem::remove(dir / first);
  }
}

// RAR 4 and RAR 5 with encrypted headers (from the corpus): nothing can be listed without the
// password, and the listing says so.
TEST(Rar, EncryptedHeadersSayTheyNeedAPassword) {
  if (!corpusHas()) GTEST_SKIP() << kNoCorpus;
  for (const char* sample :
       {"test_read_format_rar_encryption_header.rar", "test_read_format_rar5_encrypted_filenames.rar"}) {
    SCOPED_TRACE(sample);
    const ServicesListing rar = listThroughServices((corpusDir() / sample).string());
    EXPECT_EQ(rar.status, kArchiveEncrypted);
    EXPECT_TRUE(rar.members.empty());
  }
}

}  // namespace
}  // namespace kestrun::archive::testing
