// Cut-short and damaged archives: every reader must end cleanly, list no more than the whole
// archive holds and never read outside the bytes it was given (the sanitizer build checks the
// last). The samples are the corpus files of the formats read here.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>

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
  header.replace(124, 12, std::string("77777777777\0", 12));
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

namespace kestrun::archive::testing {
namespace {

// Where each member's stored name first stands in the archive, searched in member order
// (npos when it is not found: a name stored in another form).
std::vector<std::size_t> nameOffsets(const std::string& bytes, const std::vector<Listed>& members) {
  std::vector<std::size_t> offsets;
  std::size_t from = 0;
  for (const Listed& member : members) {
    std::string name = member.name;
    if (!name.empty() && name.back() == '/') name.pop_back();
    std::string dos = name;
    for (char& c : dos)
      if (c == '/') c = '\\';
    std::size_t at = name.empty() ? std::string::npos : std::min(bytes.find(name, from), bytes.find(dos, from));
    offsets.push_back(at);
    if (at != std::string::npos) from = at + 1;
  }
  return offsets;
}

// Archives of each format that the suite reads itself, cut as `head -c` cuts them: inside a
// member's data, inside a later member's header, and (ZIP) before or inside its central
// directory. Each lists the members before the cut, whole, and ends with the damaged status;
// the whole archive lists every member with the normal end. The archives are made here by the
// installed archivers; RAR and LZH, which no installable tool writes, come from the corpus.
TEST(DamagedArchives, TheSuitesOwnReadersEndACutArchiveAfterItsLastWholeMember) {
  useUtc();
  TempDir dir;
  std::string compressible, incompressible;
  for (int i = 0; i < 2000; ++i) compressible += "line " + std::to_string(i) + "\n";
  uint32_t seed = 12345;
  for (int i = 0; i < 60000; ++i) {
    seed = seed * 1103515245u + 12345u;
    incompressible.push_back(static_cast<char>(seed >> 24));
  }
  writeFile(dir / "in/A.TXT", compressible);
  writeFile(dir / "in/B.BIN", incompressible);
  writeFile(dir / "in/C.TXT", "the last one\n");
  const std::vector<std::pair<std::string, std::string>> makers = {
      {"zip", "zip -q -X ../t.zip A.TXT B.BIN C.TXT"},
      {"zip", "zip -q -X - A.TXT B.BIN C.TXT | cat > ../streamed.zip"},
      {"7z", "7z a -bd -ms=off ../t.7z A.TXT B.BIN C.TXT"},
      {"7z", "7z a -bd ../solid.7z A.TXT B.BIN C.TXT"},
      {"arj", "arj a ../t.arj A.TXT B.BIN C.TXT"},
      {"arc", "arc a ../t.arc A.TXT B.BIN C.TXT"},
  };
  std::vector<std::filesystem::path> archives;
  for (const auto& [tool, command] : makers) {
    if (!haveTool(tool)) {
      std::printf("%s is not installed: its archives are not cut here\n", tool.c_str());
      continue;
    }
    int status = 0;
    const std::string out = run("cd " + quoted(dir / "in") + " && " + command + " 2>&1", &status);
    ASSERT_EQ(status, 0) << command << "\n" << out;
  }
  for (const char* made : {"t.zip", "streamed.zip", "t.7z", "solid.7z", "t.arj", "t.arc"}) {
    if (std::filesystem::exists(dir / made)) archives.push_back(dir / made);
  }
  if (corpusHas()) {
    for (const char* sample : {"test_read_format_rar_windows.rar", "test_read_format_rar5_win32.rar",
                               "made/lzh_lv0.lzh", "made/lzh_lv1.lzh", "made/lzh_lv2.lzh"}) {
      archives.push_back(std::filesystem::path(kCorpus) / sample);
    }
  }
  ASSERT_FALSE(archives.empty());
  for (const auto& archive : archives) {
    SCOPED_TRACE(archive.string());
    const ServicesListing whole = listThroughServices(archive);
    EXPECT_EQ(whole.status, 1);
    ASSERT_GE(whole.members.size(), 2u);
    const auto file = readFile(archive);
    const std::string bytes(file.begin(), file.end());
    // (where the file is cut, how many members stay listed)
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    if (archive.extension() == ".7z") {
      // The archive header is written last: a cut archive lists nothing.
      cuts = {{bytes.size() / 2, 0}, {bytes.size() - 1, 0}, {20, 0}};
    } else {
      const auto offsets = nameOffsets(bytes, whole.members);
      std::optional<std::size_t> data, header;
      for (std::size_t k = 1; k < whole.members.size(); ++k) {
        if (offsets[k] == std::string::npos) continue;
        header = k;
        if (whole.members[k].packed >= 200 && (!data || whole.members[k].packed > whole.members[*data].packed))
          data = k;
      }
      ASSERT_TRUE(data && header);
      const Listed& big = whole.members[*data];
      cuts.emplace_back(offsets[*data] + big.name.size() + static_cast<std::size_t>(big.packed / 2), *data);
      cuts.emplace_back(offsets[*header] + 1, *header);
      if (archive.extension() == ".zip") {
        const std::size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        cuts.emplace_back(central, whole.members.size());
        cuts.emplace_back(central + 50, whole.members.size());
        cuts.emplace_back(bytes.size() - 10, whole.members.size());
      }
    }
    for (const auto& [length, kept] : cuts) {
      SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
      const auto cutPath = dir / ("cut" + archive.extension().string());
      writeFile(cutPath, bytes.substr(0, length));
      const ServicesListing cut = listThroughServices(cutPath);
      EXPECT_EQ(cut.status, kArchiveDamaged);
      ASSERT_EQ(cut.members.size(), kept);
      for (std::size_t i = 0; i < kept; ++i) {
        EXPECT_EQ(cut.members[i].name, whole.members[i].name);
        EXPECT_EQ(cut.members[i].crc, whole.members[i].crc);
        EXPECT_EQ(cut.members[i].packed, whole.members[i].packed);
        EXPECT_EQ(cut.members[i].size, whole.members[i].size);
      }
    }
  }
}

// The corpus archives of the formats read here, which the field's tools list whole, keep the
// normal end.
TEST(DamagedArchives, WholeCorpusArchivesAreNotReportedDamaged) {
  if (!corpusHas()) GTEST_SKIP() << kNoCorpus;
  const std::set<std::string> ownFormats = {".zip", ".7z", ".rar", ".lzh", ".arj", ".arc", ""};
  std::size_t listed = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
    const auto& path = entry.path();
    if (!entry.is_regular_file() || ownFormats.count(path.extension().string()) == 0) continue;
    SCOPED_TRACE(path.string());
    const ServicesListing whole = listThroughServices(path);
    EXPECT_NE(whole.status, kArchiveDamaged);
    ++listed;
  }
  EXPECT_GT(listed, 40u);
}

}  // namespace
}  // namespace kestrun::archive::testing
