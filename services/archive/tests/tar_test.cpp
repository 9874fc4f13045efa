// The tar family and gzip: sizes and CRCs the archive does not store whole (sparse members, with
// the CRC over the content and its holes as zeros and the room they take; gzip members over 4 GiB,
// counted while inflating; a gzip trailer that holds a wrong size), the time a listing may spend
// counting, tar headers whose name bytes are 0x80 or more, bare compressed streams, and tars and
// gzip files made by the tools listed as 7-Zip (and the plain tar) list them.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <zlib.h>

#include <chrono>
#include <fstream>

#include "archive_listing_support.h"
#include "tool_made_archives.h"

namespace kestrun::archive::testing {
namespace {

uint32_t crcOf(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

uint32_t crcOfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  uLong crc = crc32(0, nullptr, 0);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(in.gcount()));
  }
  return static_cast<uint32_t>(crc);
}

bool roomFor(const std::string& folder, uint64_t bytes) {
  struct statvfs info {};
  return ::statvfs(folder.c_str(), &info) == 0 && static_cast<uint64_t>(info.f_bavail) * info.f_frsize > bytes;
}

TEST(Tar, SparseTarMembersGetTheContentsCrcAndTheRoomTheyTake) {
  useUtc();
  if (!haveTool("tar") || !haveTool("truncate")) GTEST_SKIP() << "tar or truncate is not installed";
  TempDir dir;
  // 10 MiB with two short runs of data in it, the rest holes.
  int status = 0;
  run("cd " + quoted(dir.path()) + " && truncate -s 10M SPARSE.BIN && printf 'hello world' | dd of=SPARSE.BIN bs=1 " +
          "seek=5000000 conv=notrunc 2>/dev/null && printf tail | dd of=SPARSE.BIN bs=1 seek=8000000 conv=notrunc " +
          "2>/dev/null",
      &status);
  ASSERT_EQ(status, 0);
  // And one whose only hole is at its end: its data is whole up to there.
  run("cd " + quoted(dir.path()) + " && printf head > TAIL.BIN && truncate -s 3M TAIL.BIN", &status);
  ASSERT_EQ(status, 0);
  const uint32_t contentCrc = crcOfFile(dir / "SPARSE.BIN");
  const uint32_t tailCrc = crcOfFile(dir / "TAIL.BIN");
  const struct {
    const char* archive;
    const char* options;
  } cases[] = {
      {"gnu.tar", "--format=gnu"},
      {"pax01.tar", "--format=pax --sparse-version=0.1"},
      {"pax10.tar", "--format=pax --sparse-version=1.0"},
      {"gnu.tgz", "--format=gnu -z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    run("cd " + quoted(dir.path()) + " && tar -S " + c.options + " -cf " + c.archive + " SPARSE.BIN TAIL.BIN", &status);
    ASSERT_EQ(status, 0);
    // What tar itself gives back for the member.
    run("cd " + quoted(dir.path()) + " && tar -xOf " + c.archive + " SPARSE.BIN > out.bin", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(crcOfFile(dir / "out.bin"), contentCrc);
    const auto listed = listFile(dir / c.archive);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "SPARSE.BIN");
    EXPECT_EQ(listed[0].size, 10 << 20);
    EXPECT_EQ(listed[0].crc, contentCrc);
    // The stored runs, in whole records: far below the size, never above the file's blocks.
    EXPECT_GT(listed[0].packed, 0);
    EXPECT_LE(listed[0].packed, 64 * 1024);
    EXPECT_EQ(listed[0].packed % 512, 0);
    EXPECT_EQ(listed[1].name, "TAIL.BIN");
    EXPECT_EQ(listed[1].size, 3 << 20);
    EXPECT_EQ(listed[1].crc, tailCrc);
    EXPECT_LE(listed[1].packed, 64 * 1024);
  }
}

// A gzip of `zeros` zero bytes (as `gzip -1` of a sparse file would be, 18 MiB for 4 GiB), made
// without compressing them all: 1 MiB of zeros deflated after a full flush gives the same bytes
// every time, so the stream is that block repeated.
void writeGzipOfZeros(const std::string& path, uint64_t zeros) {
  constexpr std::size_t kMiB = 1 << 20;
  const std::vector<uint8_t> input(kMiB);
  z_stream stream{};
  ASSERT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(2 * kMiB);
  auto deflateSome = [&](std::size_t length, int flush) {
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
  };
  const std::string block = deflateSome(kMiB, Z_FULL_FLUSH);
  std::ofstream file(path, std::ios::binary);
  file << std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t i = 0; i < zeros / kMiB; ++i) {
    file << block;
    crc = crc32(crc, input.data(), static_cast<uInt>(kMiB));
  }
  const auto rest = static_cast<std::size_t>(zeros % kMiB);
  file << deflateSome(rest, Z_FINISH);
  crc = crc32(crc, input.data(), static_cast<uInt>(rest));
  deflateEnd(&stream);
  const uint32_t trailer[2] = {static_cast<uint32_t>(crc), static_cast<uint32_t>(zeros)};
  file.write(reinterpret_cast<const char*>(trailer), sizeof trailer);
}

TEST(Tar, AGzipMemberOverFourGiBShowsItsRealSize) {
  TempDir dir;
  if (!roomFor(dir.path(), uint64_t{64} << 20)) GTEST_SKIP() << "not enough room for the 18 MiB gzip";
  const uint64_t size = (uint64_t{4} << 30) + 1024;
  writeGzipOfZeros(dir / "BIG.BIN.gz", size);
  const auto listed = listFile(dir / "BIG.BIN.gz");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].size, static_cast<int64_t>(size));

  // With no time to count, the size comes from what was counted and the trailer's size modulo
  // 2^32, and the listing still ends at once.
  ArchiveListing hurried(ListingBudget{.countingTime = std::chrono::seconds(0)});
  ASSERT_TRUE(hurried.open(dir / "BIG.BIN.gz", "*.*"));
  EXPECT_EQ(hurried.current()->uncompressed, static_cast<int64_t>(size));
  EXPECT_FALSE(hurried.cut());
}

TEST(Tar, ACompressedTarPastItsCountingTimeIsCut) {
  if (!haveTool("tar")) GTEST_SKIP() << "tar is not installed";
  TempDir dir;
  int status = 0;
  run("cd " + quoted(dir.path()) + " && head -c 64M /dev/zero > A.BIN && echo b > B.TXT && tar -czf t.tgz A.BIN B.TXT",
      &status);
  ASSERT_EQ(status, 0);
  ArchiveListing hurried(ListingBudget{.countingTime = std::chrono::seconds(0)});
  ASSERT_TRUE(hurried.open(dir / "t.tgz", "*.*"));
  EXPECT_EQ(hurried.current()->name, "A.BIN");
  EXPECT_EQ(hurried.current()->uncompressed, 64 << 20);
  EXPECT_FALSE(hurried.next());
  EXPECT_TRUE(hurried.cut());
  EXPECT_EQ(listFile(dir / "t.tgz").size(), 2u);
}

// A tar header for `name` and `content`, checksum over the bytes as unsigned values.
std::vector<uint8_t> tarWith(const std::string& name, const std::string& content) {
  std::vector<uint8_t> tar(512, 0);
  std::copy(name.begin(), name.end(), tar.begin());
  auto octal = [&](std::size_t at, std::size_t width, uint64_t value) {
    std::string digits(width - 1, '0');
    for (std::size_t i = width - 1; i-- > 0; value >>= 3) digits[i] = static_cast<char>('0' + (value & 7));
    std::copy(digits.begin(), digits.end(), tar.begin() + static_cast<std::ptrdiff_t>(at));
  };
  octal(100, 8, 0644);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, content.size());
  octal(136, 12, 946684800);
  tar[156] = '0';
  std::copy_n(
      "ustar\0"
      "00",
      8, tar.begin() + 257);
  unsigned sum = 0;
  for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? 32u : unsigned{tar[i]};
  octal(148, 7, sum);
  tar[155] = ' ';
  std::vector<uint8_t> data(content.begin(), content.end());
  data.resize(512, 0);
  tar.insert(tar.end(), data.begin(), data.end());
  tar.resize(tar.size() + 1024, 0);
  return tar;
}

TEST(Tar, TarHeadersWithHighNameBytesStillList) {
  TempDir dir;
  const std::vector<uint8_t> tar = tarWith("\xE9t\xE9\xFF.txt", "hello");
  std::ofstream(dir / "high.tar", std::ios::binary)
      .write(reinterpret_cast<const char*>(tar.data()), static_cast<std::streamsize>(tar.size()));
  ASSERT_TRUE(haveTool("gzip"));
  run("gzip -c " + quoted(dir / "high.tar") + " > " + quoted(dir / "high.tgz"));
  for (const char* archive : {"high.tar", "high.tgz"}) {
    SCOPED_TRACE(archive);
    const auto listed = listFile(dir / archive);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].size, 5);
    EXPECT_EQ(listed[0].crc, 0x3610A686u);  // CRC-32 of "hello": the tar's member, not the gzip stream
  }
}

TEST(Tar, ABareStreamThatStartsWithZerosIsOneMember) {
  TempDir dir;
  // Ten whole records of 512 bytes, as many as an empty tar's end: only its data tells it apart.
  const std::string image = std::string(4096, '\0') + "boot sector and more" + std::string(1004, '\0');
  writeFile(dir / "disk.img", image);
  struct Compressor {
    const char* tool;
    const char* command;
    const char* extension;
  };
  int tried = 0;
  for (const Compressor& c : {Compressor{"xz", "xz -c", "xz"}, Compressor{"bzip2", "bzip2 -c", "bz2"},
                              Compressor{"zstd", "zstd -q -c", "zst"}, Compressor{"lz4", "lz4 -q -c", "lz4"},
                              Compressor{"lzip", "lzip -c", "lz"}, Compressor{"lzma", "lzma -c", "lzma"}}) {
    if (!haveTool(c.tool)) continue;
    SCOPED_TRACE(c.tool);
    const std::string packed = dir / (std::string("disk.img.") + c.extension);
    std::filesystem::remove(packed);
    run(std::string(c.command) + " < " + quoted(dir / "disk.img") + " > " + quoted(packed));
    const auto members = listFile(packed);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "disk.img");
    EXPECT_EQ(members[0].size, static_cast<int64_t>(image.size()));
    EXPECT_EQ(members[0].crc, crcOf(image));
    ++tried;
  }
  if (tried == 0) GTEST_SKIP() << "none of the compressors is installed";
  // An empty tar (its zero records only), compressed, still lists nothing; a disk image of
  // nothing but zeros is a member.
  if (haveTool("xz")) {
    writeFile(dir / "empty.tar", std::string(10240, '\0'));
    run("xz -c < " + quoted(dir / "empty.tar") + " > " + quoted(dir / "empty.tar.xz"));
    EXPECT_TRUE(listFile(dir / "empty.tar.xz").empty());
    writeFile(dir / "zeros.img", std::string(std::size_t{2} << 20, '\0'));
    run("xz -c < " + quoted(dir / "zeros.img") + " > " + quoted(dir / "zeros.img.xz"));
    const auto zeros = listFile(dir / "zeros.img.xz");
    ASSERT_EQ(zeros.size(), 1u);
    EXPECT_EQ(zeros[0].size, int64_t{2} << 20);
  }
}

TEST(Tar, AGzipWithAWrongTrailerSizeShowsTheCountedSize) {
  TempDir dir;
  std::string data;
  for (int i = 0; i < 35149; ++i) data += static_cast<char>('a' + (i * 7) % 26);
  writeFile(dir / "text.txt", data);
  run("gzip -n -k " + quoted(dir / "text.txt"));
  auto bytes = readFile(dir / "text.txt.gz");
  ASSERT_GT(bytes.size(), 8u);
  const std::size_t size = bytes.size() - 4;
  bytes[size] = 5, bytes[size + 1] = 0, bytes[size + 2] = 0, bytes[size + 3] = 0;
  const auto listing = listBytes(listAnyArchive, bytes);
  ASSERT_EQ(listing.members.size(), 1u);
  EXPECT_EQ(listing.members[0].uncompressed, 35149);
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
    std::string relative = theirs[i].name.rfind("./", 0) == 0 ? theirs[i].name.substr(2) : theirs[i].name;
    if (crcs.count(relative) != 0) {
      EXPECT_EQ(ours[i].crc, crcs.at(relative));
    }
  }
  for (const std::string compressor : {"gzip", "bzip2", "xz", "zstd"}) {
    if (!haveTool(compressor)) continue;
    const std::string packedTar = dir_ / ("plain.tar." + compressor);
    ASSERT_TRUE(make(compressor + " -c ../plain.tar > " + quoted(packedTar)));
    const auto listed = listFile(packedTar);
    ASSERT_EQ(listed.size(), ours.size()) << compressor;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].name, ours[i].name);
      EXPECT_EQ(listed[i].crc, ours[i].crc);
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
  EXPECT_EQ(two[0].name, "two");  // no name stored: the archive's name less ".gz"
  EXPECT_EQ(two[0].size, 0);
  EXPECT_EQ(two[0].stamp, "0000-00-00T00:00:00");
  EXPECT_EQ(two[1].name, "plain.txt");
  EXPECT_EQ(two[1].size, 17);
  EXPECT_EQ(two[1].stamp, "2001-02-03T04:05:06");
  EXPECT_EQ(two[0].packed + two[1].packed, static_cast<int64_t>(std::filesystem::file_size(dir_ / "two.gz")));
}

}  // namespace
}  // namespace kestrun::archive::testing
