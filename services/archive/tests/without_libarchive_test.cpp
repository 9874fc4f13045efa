// Listing without libarchive, or with a libarchive that lacks a part: plain tar is read by the
// suite's own reader exactly as libarchive lists it, and a format or compression that needs a
// missing part is recognised and said to need it, never listed as empty or as something else.
#include <gtest/gtest.h>

#include <cerrno>

#include "archive_listing_support.h"
#include "libarchive_calls.h"

namespace kestrun::archive::testing {
namespace {

const LibarchiveCalls* noLibarchive() { return nullptr; }

// libarchive as installed, but without its lz4 filter (as an older libarchive would be).
const LibarchiveCalls* withoutLz4() {
  static const LibarchiveCalls calls = [] {
    LibarchiveCalls c = *libarchiveCalls();
    c.supportFilterLz4 = nullptr;
    return c;
  }();
  return &calls;
}

// libarchive as installed, but every header read leaves errno at ENOMEM, as one does whose
// request for a large buffer failed and was got over.
const LibarchiveCalls* withStaleOutOfMemory() {
  static const LibarchiveCalls calls = [] {
    LibarchiveCalls c = *libarchiveCalls();
    c.nextHeader = [](struct archive* a, struct archive_entry** entry) {
      const int result = libarchiveCalls()->nextHeader(a, entry);
      errno = ENOMEM;
      return result;
    };
    return c;
  }();
  return &calls;
}

struct Result {
  bool recognised = false;
  bool needsLibrary = false;
  bool damaged = false;
  std::vector<Member> members;
};

Result listWith(const std::string& path, LibarchiveLoader loader) {
  const auto bytes = readFile(path);
  MemorySource source{bytes};
  Result result;
  result.recognised = listAnyArchive(
      source,
      [&](Member&& m) {
        result.members.push_back(std::move(m));
        return true;
      },
      loader);
  result.needsLibrary = source.needsLibrary();
  result.damaged = source.damaged();
  return result;
}

class WithoutLibarchive : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    if (libarchiveCalls() == nullptr) GTEST_SKIP() << "libarchive cannot be loaded to compare with";
    dir_.write("in/plain.txt", "Hello, tar.\n", "2001-02-03 04:05:06");
    dir_.write("in/empty.dat", "", "1999-12-31 23:59:58");
    dir_.write("in/" + std::string(120, 'l') + ".txt", std::string(3000, 'x'), "2010-06-07 08:09:10");
    dir_.write(
        "in/sub/gr\xC3\xBC\xC3\x9F"
        "e.txt",
        "hallo\n", "2020-01-02 03:04:06");
    run("TZ=UTC touch -d '2005-05-05 05:05:04' " + quoted(dir_ / "in/sub"));
    run("cd " + quoted(dir_ / "in") + " && ln -s plain.txt link.txt");
  }
  TempDir dir_;
};

TEST_F(WithoutLibarchive, PlainTarListsAsLibarchiveListsIt) {
  int tried = 0;
  // V7 marks a file by a type flag of NUL and has no magic; it and ustar cannot hold the
  // 124-character name, and are tried without it.
  for (const std::string format : {"gnu", "ustar", "pax", "v7"}) {
    SCOPED_TRACE(format);
    const std::string tar = dir_ / (format + ".tar");
    int status = 0;
    std::size_t count = 6;
    run("cd " + quoted(dir_ / "in") + " && tar --format=" + format + " -cf " + quoted(tar) + " * 2>&1", &status);
    if (status != 0) {
      count = 5;
      run("cd " + quoted(dir_ / "in") + " && tar --format=" + format + " -cf " + quoted(tar) +
              " empty.dat link.txt plain.txt sub 2>&1",
          &status);
    }
    ASSERT_EQ(status, 0);
    const Result ours = listWith(tar, noLibarchive);
    const Result theirs = listWith(tar, libarchiveCalls);
    ASSERT_TRUE(ours.recognised);
    EXPECT_FALSE(ours.needsLibrary);
    EXPECT_FALSE(ours.damaged);
    ASSERT_EQ(ours.members.size(), theirs.members.size());
    ASSERT_EQ(ours.members.size(), count);
    for (std::size_t i = 0; i < ours.members.size(); ++i) {
      SCOPED_TRACE(theirs.members[i].name);
      EXPECT_EQ(ours.members[i].name, theirs.members[i].name);
      EXPECT_EQ(ours.members[i].crc, theirs.members[i].crc);
      EXPECT_EQ(ours.members[i].uncompressed, theirs.members[i].uncompressed);
      EXPECT_EQ(ours.members[i].compressed, theirs.members[i].compressed);
      EXPECT_EQ(stampText(ours.members[i]), stampText(theirs.members[i]));
    }
    ++tried;
    // Cut inside the data of a member: the members before it, and damage.
    const auto bytes = readFile(tar);
    writeFile(dir_ / "cut.tar", std::string(bytes.begin(), bytes.begin() + 512 * 3 + (count == 6 ? 100 : 6)));
    const Result cut = listWith(dir_ / "cut.tar", noLibarchive);
    EXPECT_TRUE(cut.damaged);
    EXPECT_LT(cut.members.size(), 3u);
  }
  EXPECT_EQ(tried, 4);
}

// A pax tar of one member, "a.txt" holding "hello", whose extended header gives `paxSize` as its
// size.
std::string paxTarWithSize(const std::string& paxSize) {
  std::string tar;
  const auto add = [&tar](const std::string& name, char type, const std::string& data) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    const auto octal = [&header](std::size_t at, std::size_t width, uint64_t value) {
      for (std::size_t i = width - 1; i-- > 0; value >>= 3) header[at + i] = static_cast<char>('0' + (value & 7));
    };
    octal(100, 8, 0644);
    octal(124, 12, data.size());
    octal(136, 12, 946684800);
    header[156] = type;
    header.replace(257, 8,
                   std::string("ustar\0"
                               "00",
                               8));
    unsigned sum = 8 * 32;  // the checksum field counts as blanks
    for (std::size_t i = 0; i < 512; ++i)
      if (i < 148 || i >= 156) sum += static_cast<uint8_t>(header[i]);
    octal(148, 7, sum);
    header[155] = ' ';
    tar += header + data + std::string((512 - data.size() % 512) % 512, '\0');
  };
  const std::string record = " size=" + paxSize + "\n";
  const std::size_t length = record.size() + 2;  // with its own two digits
  add("PaxHeaders/a.txt", 'x', std::to_string(length) + record);
  add("a.txt", '0', "hello");
  return tar + std::string(1024, '\0');
}

// A ustar name longer than its 100-byte field is kept in two parts, the folders in the prefix
// field: the member is listed under the whole path.
TEST_F(WithoutLibarchive, AUstarPathInTwoPartsIsListedWhole) {
  const std::string path = std::string(60, 'd') + "/" + std::string(60, 'f') + ".txt";
  dir_.write("deep/" + path, "deep", "2003-04-05 06:07:08");
  const std::string tar = dir_ / "deep.tar";
  int status = 0;
  run("cd " + quoted(dir_ / "deep") + " && tar --format=ustar -cf " + quoted(tar) + " " + path + " 2>&1", &status);
  ASSERT_EQ(status, 0);
  const Result ours = listWith(tar, noLibarchive);
  const Result theirs = listWith(tar, libarchiveCalls);
  ASSERT_EQ(ours.members.size(), 1u);
  ASSERT_EQ(theirs.members.size(), 1u);
  EXPECT_EQ(ours.members[0].name, theirs.members[0].name);
  EXPECT_EQ(ours.members[0].name.size(), path.size());
  EXPECT_EQ(ours.members[0].uncompressed, 4);
}

TEST_F(WithoutLibarchive, APaxSizeThatIsNoSizeIsDamage) {
  writeFile(dir_ / "sized.tar", paxTarWithSize("5"));
  const Result sized = listWith(dir_ / "sized.tar", noLibarchive);
  ASSERT_EQ(sized.members.size(), 1u);
  EXPECT_EQ(sized.members[0].uncompressed, 5);
  EXPECT_FALSE(sized.damaged);
  for (const char* size : {"-1", "-70000", "99999999999"}) {
    SCOPED_TRACE(size);
    writeFile(dir_ / "bad.tar", paxTarWithSize(size));
    const Result bad = listWith(dir_ / "bad.tar", noLibarchive);
    EXPECT_TRUE(bad.recognised);
    EXPECT_TRUE(bad.damaged);
    EXPECT_TRUE(bad.members.empty());
  }
}

TEST_F(WithoutLibarchive, FormatsThatNeedItAreSaidToNeedIt) {
  struct Case {
    const char* tool;
    const char* command;  // run in the input folder, $OUT the archive
  };
  int tried = 0;
  for (const Case& c :
       {Case{"gzip", "tar cf - plain.txt | gzip > \"$OUT\""}, Case{"xz", "tar cf - plain.txt | xz > \"$OUT\""},
        Case{"genisoimage", "genisoimage -quiet -r -o \"$OUT\" plain.txt"},
        Case{"cpio", "echo plain.txt | cpio -o -H newc --quiet > \"$OUT\""}, Case{"gcab", "gcab -c \"$OUT\" plain.txt"},
        Case{"ar", "ar rc \"$OUT\" plain.txt"}}) {
    if (!haveTool(c.tool)) continue;
    SCOPED_TRACE(c.command);
    const std::string out = dir_ / "archive";
    std::filesystem::remove(out);
    run("cd " + quoted(dir_ / "in") + " && OUT=" + quoted(out) + " && { " + c.command + "; }");
    EXPECT_EQ(listWith(out, libarchiveCalls).members.size(), 1u);
    const Result without = listWith(out, noLibarchive);
    EXPECT_TRUE(without.recognised);
    EXPECT_TRUE(without.needsLibrary);
    EXPECT_TRUE(without.members.empty());
    ++tried;
  }
  if (tried == 0) GTEST_SKIP() << "none of the archivers is installed";
}

TEST_F(WithoutLibarchive, AMissingFilterLosesOnlyThatFilter) {
  if (!haveTool("lz4") || !haveTool("xz")) GTEST_SKIP() << "lz4 or xz is not installed";
  run("cd " + quoted(dir_ / "in") +
      " && tar cf - plain.txt | lz4 -q -c > ../t.tar.lz4 && tar cf - plain.txt | "
      "xz -c > ../t.tar.xz");
  const Result lz4 = listWith(dir_ / "t.tar.lz4", withoutLz4);
  EXPECT_TRUE(lz4.recognised);
  EXPECT_TRUE(lz4.needsLibrary);
  EXPECT_TRUE(lz4.members.empty());
  const Result xz = listWith(dir_ / "t.tar.xz", withoutLz4);
  EXPECT_FALSE(xz.needsLibrary);
  ASSERT_EQ(xz.members.size(), 1u);
  EXPECT_EQ(xz.members[0].name, "plain.txt");
}

// libarchive ends the process ("No memory") when it cannot convert a name while errno holds
// ENOMEM, even one left over from a request it got over: a name of bytes that are no UTF-8 is
// still listed, from its bytes, and the listing goes on.
TEST_F(WithoutLibarchive, ANameLibarchiveCannotConvertAfterAFailedRequestIsListed) {
  const std::string path = dir_ / "names.a";
  auto field = [](std::string text, std::size_t width) { return text.append(width - text.size(), ' '); };
  std::string ar = "!<arch>\n";
  for (const char* name : {"\xff\xfe.txt/", "plain.txt/"})
    ar += field(name, 16) + field("0", 12) + field("0", 6) + field("0", 6) + field("100644", 8) + field("2", 10) +
          "`\n" + "x\n";
  writeFile(path, ar);
  const Result listed = listWith(path, withStaleOutOfMemory);
  ASSERT_EQ(listed.members.size(), 2u);
  EXPECT_EQ(listed.members[1].name, "plain.txt");
}

}  // namespace
}  // namespace kestrun::archive::testing
