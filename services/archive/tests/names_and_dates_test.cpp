// Names and dates as the archive means them: ZIP stamps past 2038 and before 1970, names of
// libarchive's formats the same in every locale, a bare compressed stream that starts with
// zeros, a gzip whose trailer holds a wrong size, and static libraries without their linker
// tables.
#include <gtest/gtest.h>
#include <locale.h>
#include <zlib.h>

#include "archive_listing_support.h"
#include "member_text.h"

namespace kestrun::archive::testing {
namespace {

uint32_t crcOf(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

TEST(NamesAndDates, ZipExtendedStampsAfter2038AndBefore1970) {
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

// Lists the archive with LC_ALL set to `locale` (the locale given back after).
std::vector<Listed> listIn(const char* locale, const std::string& archive) {
  const std::string before = ::setlocale(LC_ALL, nullptr);
  if (::setlocale(LC_ALL, locale) == nullptr) return {};
  auto members = listFile(archive);
  ::setlocale(LC_ALL, before.c_str());
  return members;
}

TEST(NamesAndDates, LibarchiveNamesAreTheSameInEveryLocale) {
  useUtc();
  TempDir dir;
  const std::string umlauts =
      "\xC3\xBCn\xC3\xAF"
      "c\xC3\xB6"
      "d\xC3\xA9";                                                      // ünïcödé
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  const std::string greeting =
      "gr\xC3\xBC\xC3\x9F"
      "e.txt";  // grüße.txt
  dir.write("in/" + umlauts + "/a.txt", "a\n", "2001-02-03 04:05:06");
  dir.write("in/" + japanese + "/b.txt", "b\n", "2001-02-03 04:05:06");
  dir.write("in/" + greeting, "hallo\n", "2001-02-03 04:05:06");
  std::vector<std::string> archives;
  if (haveTool("genisoimage")) {
    run("cd " + quoted(dir / "in") + " && genisoimage -quiet -J -input-charset utf-8 -o ../joliet.iso . 2>&1");
    archives.push_back(dir / "joliet.iso");
  }
  if (haveTool("gcab")) {
    run("cd " + quoted(dir / "in") + " && gcab -c ../names.cab " + quoted(greeting) + " " + quoted(umlauts + "/a.txt") +
        " 2>&1");
    archives.push_back(dir / "names.cab");
  }
  if (archives.empty()) GTEST_SKIP() << "neither genisoimage nor gcab is installed";
  // A Latin-1 locale of our own, made with localedef into the temporary folder.
  const std::string locales = dir / "locales";
  std::filesystem::create_directories(locales);
  int made = 1;
  if (haveTool("localedef")) {
    run("localedef -i de_DE -f ISO-8859-1 " + quoted(locales + "/de_DE.ISO-8859-1") + " >/dev/null 2>&1", &made);
  }
  for (const std::string& archive : archives) {
    SCOPED_TRACE(archive);
    const auto inUtf8 = listIn("C.UTF-8", archive);
    ASSERT_FALSE(inUtf8.empty());
    std::set<std::string> names;
    for (const Listed& m : inUtf8) names.insert(m.name);
    EXPECT_TRUE(names.contains(utf8ToCp437Lossy(greeting))) << "no grüße.txt";
    EXPECT_TRUE(names.contains(utf8ToCp437Lossy(umlauts + "/a.txt"))) << "no ünïcödé/a.txt";
    if (archive.ends_with(".iso")) {
      EXPECT_TRUE(names.contains(utf8ToCp437Lossy(umlauts) + "/"));
      const std::string noCp437(3, '?');  // 日本語 has no code page 437 form
      EXPECT_TRUE(names.contains(noCp437 + "/"));
      EXPECT_TRUE(names.contains(noCp437 + "/b.txt"));
    }
    const auto inC = listIn("C", archive);
    ASSERT_EQ(inC.size(), inUtf8.size());
    for (std::size_t i = 0; i < inC.size(); ++i) EXPECT_EQ(inC[i].name, inUtf8[i].name);
    if (made == 0) {
      ::setenv("LOCPATH", locales.c_str(), 1);
      const std::string before = ::setlocale(LC_ALL, nullptr);
      const bool latin1 = ::setlocale(LC_ALL, "de_DE.ISO-8859-1") != nullptr;
      ::unsetenv("LOCPATH");  // the locale is loaded; C.UTF-8 and the others are found again
      const auto inLatin1 = latin1 ? listFile(archive) : std::vector<Listed>{};
      ::setlocale(LC_ALL, before.c_str());
      ASSERT_TRUE(latin1);
      ASSERT_EQ(inLatin1.size(), inUtf8.size());
      for (std::size_t i = 0; i < inLatin1.size(); ++i) EXPECT_EQ(inLatin1[i].name, inUtf8[i].name);
    }
  }
  if (made != 0) GTEST_SKIP() << "localedef could not make a Latin-1 locale; C and C.UTF-8 were compared";
}

TEST(NamesAndDates, ABareStreamThatStartsWithZerosIsOneMember) {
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

TEST(NamesAndDates, AGzipWithAWrongTrailerSizeShowsTheCountedSize) {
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

TEST(NamesAndDates, AStaticLibraryListsItsObjectsNotItsLinkerTables) {
  if (!haveTool("ar") || !haveTool("cc")) GTEST_SKIP() << "ar or cc is not installed";
  TempDir dir;
  // Two objects with symbols (a symbol table "/") and a name over 15 characters (a name table "//").
  writeFile(dir / "in/first.c", "int first(void) { return 1; }\n");
  writeFile(dir / "in/a_rather_long_object_name.c", "int second(void) { return 2; }\n");
  int status = 0;
  run("cd " + quoted(dir / "in") +
          " && cc -c first.c a_rather_long_object_name.c && ar rcs ../lib.a first.o "
          "a_rather_long_object_name.o 2>&1",
      &status);
  ASSERT_EQ(status, 0);
  std::vector<std::string> ours;
  for (const Listed& m : listFile(dir / "lib.a")) ours.push_back(m.name);
  EXPECT_EQ(ours, (std::vector<std::string>{"first.o", "a_rather_long_object_name.o"}));
}

}  // namespace
}  // namespace kestrun::archive::testing
