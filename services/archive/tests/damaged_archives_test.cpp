// Cut-short and damaged archives: every reader must end cleanly, list no more than the whole
// archive holds and never read outside the bytes it was given (the sanitizer build checks the
// last). The samples are the corpus files of the formats read here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>

#include "archive_listing_support.h"
#include "dos_path.h"
#include "kestrun.h"
#include "memory_source.h"

namespace kestrun::archive::testing {
namespace {

const std::string kCorpus = corpusDir().string();

std::size_t countMembers(std::span<const uint8_t> bytes) {
  MemorySource source(bytes);
  std::size_t count = 0;
  listAnyArchive(source, [&](Member&&) {
    ++count;
    return true;
  });
  return count;
}

TEST(DamagedArchives, EveryPrefixAndEveryByteFlipEndsCleanly) {
  useUtc();
  const std::vector<std::string> samples = {"test_read_format_zip.zip",
                                            "test_read_format_zip_zip64a.zip",
                                            "test_read_format_zip_sfx",
                                            "test_read_format_7zip_copy_2.7z",
                                            "test_read_format_7zip_lzma1_2.7z",
                                            "test_read_format_7zip_win_attrib.7z",
                                            "test_read_format_rar.rar",
                                            "test_read_format_rar_unicode.rar",
                                            "test_read_format_rar5_win32.rar",
                                            "test_compat_gzip_1.tgz",
                                            "made/BIG_n.BIN.gz",
                                            "made/zip64_infozip.zip"};
  if (!corpusHas()) GTEST_SKIP() << kNoCorpus;
  for (const std::string& sample : samples) {
    SCOPED_TRACE(sample);
    const auto whole = readFile(kCorpus + "/" + sample);
    ASSERT_FALSE(whole.empty());
    const std::size_t full = countMembers(whole);
    EXPECT_GT(full, 0u);
    const std::size_t step = whole.size() > 4096 ? 61 : 1;
    for (std::size_t cut = 0; cut < whole.size(); cut += step) {
      const std::span<const uint8_t> prefix(whole.data(), cut);
      // A streamed ZIP cut before its directory may show a member twice as often as not at
      // all; no listing grows past what the whole file holds by more than that.
      EXPECT_LE(countMembers(prefix), full + 1) << "cut at " << cut;
    }
    std::vector<uint8_t> damaged = whole;
    for (std::size_t at = 0; at < damaged.size(); at += step) {
      for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}}) {
        const uint8_t kept = damaged[at];
        damaged[at] = value;
        countMembers(damaged);  // must return: no hang, no throw, no stray read
        damaged[at] = kept;
      }
    }
  }
}

TEST(DamagedArchives, HugeStatedCountsAndSizesAreNotBelieved) {
  // A 7z whose header claims a next header far past the end of the file.
  std::vector<uint8_t> sevenZip = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) sevenZip.push_back(0xFF);  // next header offset
  for (int i = 0; i < 8; ++i) sevenZip.push_back(0x7F);  // next header size
  sevenZip.resize(64, 0);
  MemorySource seven(sevenZip);
  EXPECT_TRUE(listSevenZip(seven, [](Member&&) { return true; }));
  // A ZIP end record that claims 65535 entries in a directory of 4 GiB.
  std::vector<uint8_t> zip = {'P',  'K',  5,    6,    0,    0, 0, 0, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,    0,    0};
  MemorySource zipSource(zip);
  std::size_t members = 0;
  listZip(zipSource, [&](Member&&) {
    ++members;
    return true;
  });
  EXPECT_EQ(members, 0u);
}

}  // namespace
}  // namespace kestrun::archive::testing

namespace kestrun::archive::testing {
namespace {

// The members of an archive through the services, and the status the listing ended with.
struct Ended {
  std::vector<Listed> members;
  int16_t status = 0;
};

Ended listThroughServices(const std::string& hostPath) {
  Ended out;
  ArchiveFindFirst(platform::dosPathOf(hostPath), "*.*", out.status);
  while (out.status == 0) {
    std::string text;
    int16_t length = 0;
    ArchiveEntryName(text, length);
    uint32_t crc = 0;
    ArchiveEntryCrc(crc);
    int64_t size = 0, packed = 0;
    ArchiveEntrySizes(size, packed);
    out.members.push_back({text.substr(0, static_cast<std::size_t>(length)), crc, packed, size, ""});
    ArchiveFindNext(out.status);
  }
  ArchiveClose();
  return out;
}

uint32_t crcOf(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST(DamagedArchives, AMemberCutOffOrOverrunningTheFileEndsTheListingAsDamaged) {
  TempDir dir;
  // Three members: the cut falls inside the second one's data.
  std::string first(20000, 'a'), second, third = "the last one\n";
  for (int i = 0; i < 200000; ++i) second += std::to_string(i * 7919 % 100003) + "\n";
  writeFile(dir / "in/src/first.txt", first);
  writeFile(dir / "in/src/seq.txt", second);
  writeFile(dir / "in/src/third.txt", third);
  int status = 0;
  run("cd " + quoted(dir / "in") + " && tar cf ../t.tar src/first.txt src/seq.txt src/third.txt && gzip -k -n ../t.tar",
      &status);
  ASSERT_EQ(status, 0);
  const auto whole = listThroughServices(dir / "t.tar.gz");
  ASSERT_EQ(whole.members.size(), 3u);
  EXPECT_EQ(whole.status, 1);
  // Cut inside seq.txt's compressed data, and (plain tar) inside its stored data.
  const auto tgz = readFile(dir / "t.tar.gz");
  const auto tar = readFile(dir / "t.tar");
  writeFile(dir / "half.tgz", std::string(tgz.begin(), tgz.begin() + static_cast<std::ptrdiff_t>(tgz.size() / 2)));
  writeFile(dir / "half.tar", std::string(tar.begin(), tar.begin() + 512 + 20480 + 512 + 100000));
  // A tar whose one member states 077777777777 bytes for its 6.
  std::string overrun(tar.begin(), tar.begin() + 512);
  std::string header = overrun;
  header.replace(124, 12, std::string("77777777777", 12));
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (char c : header) sum += static_cast<unsigned char>(c);
  char checksum[8];
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  header.replace(148, 7, std::string(checksum, 6) + '\0');
  writeFile(dir / "overrun.tar", header + "hello\n" + std::string(506 + 1024, '\0'));
  for (const std::string name : {"half.tgz", "half.tar", "overrun.tar"}) {
    SCOPED_TRACE(name);
    const auto cut = listThroughServices(dir / name);
    EXPECT_EQ(cut.status, kArchiveDamaged);
    if (name == "overrun.tar") {
      EXPECT_TRUE(cut.members.empty());
      continue;
    }
    ASSERT_EQ(cut.members.size(), 1u);
    EXPECT_EQ(cut.members[0].name, "src/first.txt");
    EXPECT_EQ(cut.members[0].crc, crcOf(first));
  }
}

}  // namespace
}  // namespace kestrun::archive::testing
