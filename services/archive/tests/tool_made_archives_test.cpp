// Archives made by the real tools at test time, listed by us and by 7-Zip (`7z l -slt`), both
// in UTC: every member's name, CRC, both sizes and stamp must agree.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

#include "archive_listing_support.h"
#include "member_text.h"

namespace kestrun::archive::testing {
namespace {

// The inputs: odd names (blanks, accented letters, a character code page 437 lacks, a name
// longer than 80 characters), an empty file, a folder, and data that compresses and data that
// does not.
const std::string kLongName = std::string(90, 'n') + "-end-of-long.txt";

// A linear congruential generator that wraps at 32 bits. The fixed seed gives the same bytes on
// every run, the first being 0xD3. The top byte is used because the low bits of such a generator
// repeat after short periods.
std::string pseudoRandom(std::size_t length) {
  std::string out(length, '\0');
  uint32_t state = 12345;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return out;
}

class ToolMadeArchives : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    if (!haveTool("7z")) GTEST_SKIP() << "7z is not installed";
    dir_.write("in/plain.txt", "Hello, archive.\r\n", "2001-02-03 04:05:06");
    dir_.write("in/empty.dat", "", "1999-12-31 23:59:58");
    dir_.write("in/with blanks and \xC3\xA9\xC3\xA4\xC3\x9F.txt", std::string(3000, 'x'), "2010-06-07 08:09:10");
    dir_.write("in/euro \xE2\x82\xAC sign.txt", "euro", "2020-01-02 03:04:06");
    dir_.write("in/sub/" + kLongName, pseudoRandom(5000), "2024-02-29 23:59:58");
    ASSERT_EQ(std::system(("TZ=UTC touch -d '2005-05-05 05:05:04' " + quoted(dir_ / "in/sub")).c_str()), 0);
  }

  // Runs a tool inside the input folder; false when it fails.
  bool make(const std::string& command) {
    int status = 0;
    // The braces make the redirection cover a whole command list, such as two gzip calls joined by
    // &&. A pipeline reports the status of its last command.
    run("cd " + quoted(dir_ / "in") + " && { " + command + "; } >/dev/null 2>&1", &status);
    return status == 0;
  }

  // Keys are paths relative to "in", such as "sub/" plus the long name. Folders get no entry, so
  // callers must look a name up before using it.
  static std::map<std::string, uint32_t> crcsOfInputs(const TempDir& dir) {
    std::map<std::string, uint32_t> crcs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "in")) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto crc = static_cast<uint32_t>(
          ::crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
      crcs[std::filesystem::relative(entry.path(), dir / "in").string()] = crc;
    }
    return crcs;
  }

  // Compares by position, so both listings must have the same order. 7z's names are UTF-8 and are
  // converted first. A failed ASSERT leaves only this helper, and the calling test goes on to its
  // next case.
  void expectSameAs7z(const std::string& archive) {
    const auto ours = listFile(archive);
    const auto theirs = listWith7z(archive);
    ASSERT_FALSE(theirs.empty()) << "7z listed nothing for " << archive;
    ASSERT_EQ(ours.size(), theirs.size()) << archive;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      SCOPED_TRACE(archive + ": " + theirs[i].name);
      EXPECT_EQ(ours[i].name, utf8ToCp437Lossy(theirs[i].name));
      EXPECT_EQ(ours[i].crc, theirs[i].crc);
      EXPECT_EQ(ours[i].packed, theirs[i].packed);
      EXPECT_EQ(ours[i].size, theirs[i].size);
      EXPECT_EQ(ours[i].stamp, theirs[i].stamp);
    }
  }

  TempDir dir_;
};

TEST_F(ToolMadeArchives, ZipVariantsMatch7z) {
  if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed";
  // -0 stores without compressing, -fz forces ZIP64 fields, and -P encrypts the data but leaves
  // names and sizes readable.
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
  // The pipe to cat keeps zip from seeking back in its output, so sizes and CRCs follow the data
  // in descriptors instead of standing in the local headers.
  ASSERT_TRUE(make("zip -q -r - . | cat > ../streamed.zip"));
  const auto whole = listFile(dir_ / "streamed.zip");
  // Cut the central directory off: the local headers and data descriptors must carry it.
  const auto size = std::filesystem::file_size(dir_ / "streamed.zip");
  std::ifstream in(dir_ / "streamed.zip", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first central header's signature marks the cut; everything before it is local headers,
  // data and descriptors.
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

TEST_F(ToolMadeArchives, SevenZipVariantsMatch7z) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"solid.7z", "7z a ../solid.7z ."},
      {"nonsolid.7z", "7z a -ms=off ../nonsolid.7z ."},
      {"copy.7z", "7z a -m0=Copy ../copy.7z ."},
      {"lzma.7z", "7z a -m0=LZMA ../lzma.7z ."},
      // Ten each of empty folders, empty files and files: the bit vectors of empty streams and
      // empty files span several bytes. 7z stores the folders, then the empty files, then the
      // files; bsdtar the files first and the folders last.
      {"mixed-empties.7z",
       "mkdir mixed && cd mixed && for i in 0 1 2 3 4 5 6 7 8 9; do mkdir d$i; : > e$i; printf data$i > f$i; done && "
       "7z a ../../mixed-empties.7z ."},
      {"bsdtar-mixed-empties.7z", "cd mixed && bsdtar --format 7zip -cf ../../bsdtar-mixed-empties.7z ."},
  };
  for (const auto& [name, command] : cases) {
    if (name.starts_with("bsdtar") && !haveTool("bsdtar")) continue;
    ASSERT_TRUE(make(command)) << command;
    expectSameAs7z(dir_ / name);
  }
}

TEST_F(ToolMadeArchives, SevenZipWithEncryptedHeaderListsNothing) {
  // -mhe=on encrypts the header too, names included, and listFile is given no password.
  ASSERT_TRUE(make("7z a -mhe=on -psecret ../hidden.7z ."));
  EXPECT_TRUE(listFile(dir_ / "hidden.7z").empty());
}

TEST_F(ToolMadeArchives, TarMatches7zAndCompressedTarsMatchTheTar) {
  if (!haveTool("tar")) GTEST_SKIP() << "tar is not installed";
  ASSERT_TRUE(make("tar --format=gnu -cf ../plain.tar ."));
  const auto crcs = crcsOfInputs(dir_);
  // 7z shows no CRC for tar; ours is computed over the data, so it must be the file's CRC.
  const auto ours = listFile(dir_ / "plain.tar");
  const auto theirs = listWith7z(dir_ / "plain.tar");
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(theirs[i].name);
    EXPECT_EQ(ours[i].name, utf8ToCp437Lossy(theirs[i].name));
    EXPECT_EQ(ours[i].packed, theirs[i].packed);
    EXPECT_EQ(ours[i].size, theirs[i].size);
    EXPECT_EQ(ours[i].stamp, theirs[i].stamp);
    // The CRC map has no "./" prefix, so "./plain.txt" is looked up as "plain.txt". Folders are
    // not found and their CRC is not compared.
    std::string relative = theirs[i].name.rfind("./", 0) == 0 ? theirs[i].name.substr(2) : theirs[i].name;
    if (crcs.count(relative) != 0) {
      EXPECT_EQ(ours[i].crc, crcs.at(relative));
    }
  }
  for (const std::string compressor : {"gzip", "bzip2", "xz", "zstd"}) {
    if (!haveTool(compressor)) continue;
    // The ending is the tool's name, as in plain.tar.gzip, so the listing cannot lean on the usual
    // ".gz".
    const std::string packedTar = dir_ / ("plain.tar." + compressor);
    ASSERT_TRUE(make(compressor + " -c ../plain.tar > " + quoted(packedTar)));
    const auto listed = listFile(packedTar);
    ASSERT_EQ(listed.size(), ours.size()) << compressor;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].name, ours[i].name);
      EXPECT_EQ(listed[i].crc, ours[i].crc);
      // Packed sizes are those inside the tar, so they do not change with the compressor.
      EXPECT_EQ(listed[i].packed, ours[i].packed);
      EXPECT_EQ(listed[i].size, ours[i].size);
      EXPECT_EQ(listed[i].stamp, ours[i].stamp);
    }
  }
}

TEST_F(ToolMadeArchives, GzipOfAFileMatches7zAndEveryMemberIsListed) {
  if (!haveTool("gzip")) GTEST_SKIP() << "gzip is not installed";
  ASSERT_TRUE(make("gzip -9 -c plain.txt > ../plain.txt.gz"));
  expectSameAs7z(dir_ / "plain.txt.gz");
  // Two members back to back: one line each, the second's packed size its own length.
  ASSERT_TRUE(make("gzip -n -c empty.dat > ../two.gz && gzip -c plain.txt >> ../two.gz"));
  const auto two = listFile(dir_ / "two.gz");
  ASSERT_EQ(two.size(), 2u);
  // gzip -n left out both name and time, hence the fallback name here and the zero stamp below.
  EXPECT_EQ(two[0].name, "two");  // no name stored: the archive's name less ".gz"
  EXPECT_EQ(two[0].size, 0);
  EXPECT_EQ(two[0].stamp, "0000-00-00T00:00:00");
  EXPECT_EQ(two[1].name, "plain.txt");
  EXPECT_EQ(two[1].size, 17);
  EXPECT_EQ(two[1].stamp, "2001-02-03T04:05:06");
  // The two packed sizes must cover the file exactly, headers and trailers included, with no gap
  // or overlap.
  EXPECT_EQ(two[0].packed + two[1].packed, static_cast<int64_t>(std::filesystem::file_size(dir_ / "two.gz")));
}

}  // namespace
}  // namespace kestrun::archive::testing
