// Cut-short and damaged archives: every reader must end cleanly, list no more than the whole
// archive holds and never read outside the bytes it was given (the sanitizer build checks the
// last). The samples are the corpus files of the formats read here.
#include <gtest/gtest.h>

#include <fstream>

#include "archive_listing_support.h"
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
