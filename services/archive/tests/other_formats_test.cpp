// The formats read through libarchive, made at test time by the Debian tools: each member
// against the data it was made from (size, CRC-32, stamp) and the names against what
// `bsdtar -tf` lists, the same in every locale; static libraries without their linker tables;
// and RAR self-extractors, listed as the RAR behind the stub.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <locale.h>

#include "archive_listing_support.h"
#include "member_text.h"

namespace kestrun::archive::testing {
namespace {

// Packs files of known content and time with each installed tool, lists the archives with listFile
// and compares sizes, CRCs, kept stamps and names. The fixture writes the inputs afresh for each
// test. The Debian package test looks only at the outer members, and the self-extractor test,
// which needs the corpus, compares a RAR behind a stub with the same RAR listed bare.
const std::string kCorpus = corpusDir().string();
const std::string kStamp = "2001-02-03T04:05:06";

using kestrel_test::fileContent;

uint32_t crcOf(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Keeps what follows the last slash, so "SUB/DATA.BIN" gives "DATA.BIN". A name ending in a slash
// would give "", so callers must skip folders first.
std::string baseName(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Names as bsdtar lists them, and ours, compared without a directory's trailing "/" and
// without an image's root.
std::set<std::string> comparable(std::vector<std::string> names) {
  // A set drops order and repeats, since tools may walk a folder differently. "./SUB/" becomes
  // "./SUB" and then "SUB"; the root "./" becomes "." and is left out.
  std::set<std::string> out;
  for (std::string& name : names) {
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.rfind("./", 0) == 0) name.erase(0, 2);
    if (!name.empty() && name != ".") out.insert(name);
  }
  return out;
}

// Archives are written beside the input folder "in", not inside it, so a tool packing "." does not
// pick up its own output.
class OtherFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    dir_.write("in/README.TXT", "Line one\r\nLine two\r\n", "2001-02-03 04:05:06");
    std::string bytes;
    // 7919 leaves 138 when divided by 251, so the bytes run 0, 138, 25, 163 and repeat after 251
    // steps, the same on every run.
    for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7919) % 251);
    dir_.write("in/SUB/DATA.BIN", bytes, "2001-02-03 04:05:06");
    dir_.write("in/EMPTY.DAT", "", "2001-02-03 04:05:06");
    // Creating an entry changes its folder's time, so SUB is stamped only after DATA.BIN is in it.
    run("TZ=UTC touch -d '2001-02-03 04:05:06' " + quoted(dir_ / "in/SUB"));
  }
  TempDir dir_;
};

TEST_F(OtherFormats, EachMemberMatchesItsDataAndBsdtarsNames) {
  struct Case {
    const char* archive;
    const char* tool;
    const char* make;  // run in the folder "in"
    bool stamps;       // the format keeps the files' stamps
  };
  // The U in "rcU" makes ar store real times instead of zeros, and -mindepth 1 leaves "." itself
  // out of the cpio archives. A null command selects the RPM branch below.
  const Case cases[] = {
      {"t.cab", "gcab", "gcab -c -z ../t.cab README.TXT SUB/DATA.BIN EMPTY.DAT", true},
      {"t.iso", "genisoimage", "genisoimage -quiet -R -o ../t.iso .", true},
      {"newc.cpio", "cpio", "find . -mindepth 1 | cpio -o -H newc --quiet > ../newc.cpio", true},
      {"odc.cpio", "cpio", "find . -mindepth 1 | cpio -o -H odc --quiet > ../odc.cpio", true},
      {"t.a", "ar", "ar rcU ../t.a README.TXT SUB/DATA.BIN EMPTY.DAT", true},
      {"t.tar.zst", "zstd", "tar --zstd -cf ../t.tar.zst README.TXT SUB EMPTY.DAT", true},
      {"t.tar.lz", "lzip", "tar --lzip -cf ../t.tar.lz README.TXT SUB EMPTY.DAT", true},
      {"t.tar.lz4", "lz4", "tar -cf - README.TXT SUB EMPTY.DAT | lz4 -q > ../t.tar.lz4", true},
      {"t.xar", "bsdtar", "bsdtar --format=xar -cf ../t.xar README.TXT SUB EMPTY.DAT", true},
      {"t.rpm", "rpmbuild", nullptr, false},
  };
  const bool haveBsdtar = haveTool("bsdtar");
  std::map<std::string, std::string> data;
  for (const char* file : {"README.TXT", "DATA.BIN", "EMPTY.DAT"}) {
    // Keyed by base name because paths differ by format: ar drops "SUB/", and the RPM puts
    // README.TXT under /opt/t. The base names must stay distinct.
    data[file] = fileContent(dir_ / (std::string(file) == "DATA.BIN" ? "in/SUB/DATA.BIN" : "in/" + std::string(file)));
  }
  // Counts the archives really built, so a machine with none of the tools fails instead of passing
  // with nothing compared.
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    if (!haveTool(c.tool)) {
      std::printf("  %s: %s is not installed, left out\n", c.archive, c.tool);
      continue;
    }
    int status = 0;
    if (c.make != nullptr) {
      run("cd " + quoted(dir_ / "in") + " && " + c.make + " 2>&1", &status);
    } else {
      // An RPM package of README.TXT: its payload is a compressed cpio.
      const std::string top = dir_ / "rpm";
      std::filesystem::create_directories(top + "/SPECS");
      std::ofstream(top + "/SPECS/t.spec")
          << "Name: t\nVersion: 1\nRelease: 1\nSummary: t\nLicense: MIT\nBuildArch: noarch\n%description\nt\n"
             "%install\nmkdir -p %{buildroot}/opt/t\ncp "
          << (dir_ / "in/README.TXT")
          << " %{buildroot}/opt/t/\n"
             "%files\n/opt/t/README.TXT\n";
      // _topdir keeps the build tree in the temporary directory. Name, version, release and
      // architecture fix the package's path, and && makes status cover both build and copy.
      run("rpmbuild --quiet --define '_topdir " + top + "' -bb " + top + "/SPECS/t.spec >/dev/null 2>&1 && cp " + top +
              "/RPMS/noarch/t-1-1.noarch.rpm " + quoted(dir_ / "t.rpm"),
          &status);
    }
    ASSERT_EQ(status, 0) << "could not make " << c.archive;
    ++made;
    const auto listed = listFile(dir_ / c.archive);
    ASSERT_FALSE(listed.empty());
    std::vector<std::string> names;
    for (const Listed& m : listed) {
      names.push_back(m.name);
      // Folders have no data to compare, but their names are already recorded for the check
      // against bsdtar.
      if (m.name.back() == '/') continue;
      const auto file = data.find(baseName(m.name));
      ASSERT_NE(file, data.end()) << m.name;
      EXPECT_EQ(m.size, static_cast<int64_t>(file->second.size())) << m.name;
      EXPECT_EQ(m.crc, crcOf(file->second)) << m.name;
      if (c.stamps) {
        EXPECT_EQ(m.stamp, kStamp) << m.name;
      }
    }
    if (haveBsdtar) {
      std::istringstream out(run("bsdtar -tf " + quoted(dir_ / c.archive) + " 2>/dev/null"));
      std::vector<std::string> theirs;
      for (std::string line; std::getline(out, line);) theirs.push_back(line);
      EXPECT_EQ(comparable(names), comparable(theirs));
    }
  }
  EXPECT_GT(made, 0);
}

TEST_F(OtherFormats, ADebianPackageListsItsThreeMembers) {
  if (!haveTool("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  const std::string root = dir_ / "deb";
  std::filesystem::create_directories(root + "/DEBIAN");
  std::filesystem::create_directories(root + "/usr/share/doc/t");
  std::ofstream(root + "/DEBIAN/control")
      << "Package: t\nVersion: 1.0\nArchitecture: all\nMaintainer: T <t@example.com>\nDescription: t\n";
  std::filesystem::copy_file(dir_ / "in/README.TXT", root + "/usr/share/doc/t/README.TXT");
  int status = 0;
  run("dpkg-deb -b -Zxz " + quoted(root) + " " + quoted(dir_ / "t.deb") + " >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0);
  const auto listed = listFile(dir_ / "t.deb");
  // The package is an ar archive whose two inner tars must stay single members. -Zxz above fixes
  // their .tar.xz names.
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].name, "debian-binary");
  EXPECT_EQ(listed[0].size, 4);
  EXPECT_EQ(listed[0].crc, crcOf("2.0\n"));
  EXPECT_EQ(listed[1].name, "control.tar.xz");
  EXPECT_EQ(listed[2].name, "data.tar.xz");
  // ar p writes the member's stored bytes, so this is the CRC of the xz data, not of the tar
  // inside it.
  EXPECT_EQ(listed[2].crc, crcOf(run("ar p " + quoted(dir_ / "t.deb") + " data.tar.xz")));
}

TEST_F(OtherFormats, ARarSelfExtractorListsAsItsRar) {
  if (!corpusHas()) GTEST_SKIP() << kNoCorpus;
  // A stub that starts as an executable and holds a RAR signature without a main header after it.
  std::string stub = "MZ";
  stub += std::string(30000, '\x90');
  // The length 7 is needed because the signature ends in a zero byte, where a plain C string would
  // stop. This signature lies at offset 30002, the real archive at 2 + 30000 + 7 + 17 + 4000 =
  // 34026.
  stub += std::string("Rar!\x1a\x07\x00", 7) + "not a main header";
  stub += std::string(4000, '\0');
  for (const char* rar : {"test_read_format_rar.rar", "test_read_format_rar5_stored.rar"}) {
    SCOPED_TRACE(rar);
    const std::string plain = kCorpus + "/" + rar;
    ASSERT_TRUE(std::filesystem::exists(plain));
    std::ofstream(dir_ / "sfx.exe", std::ios::binary) << stub << fileContent(plain);
    const auto expected = listFile(plain);
    // The same reader lists the bare RAR, so without this check two empty listings would agree.
    ASSERT_FALSE(expected.empty());
    const auto listed = listFile(dir_ / "sfx.exe");
    ASSERT_EQ(listed.size(), expected.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].name, expected[i].name);
      EXPECT_EQ(listed[i].crc, expected[i].crc);
      EXPECT_EQ(listed[i].size, expected[i].size);
    }
  }
}

// Lists the archive with LC_ALL set to `locale` (the locale given back after).
std::vector<Listed> listIn(const char* locale, const std::string& archive) {
  const std::string before = ::setlocale(LC_ALL, nullptr);
  if (::setlocale(LC_ALL, locale) == nullptr) return {};
  auto members = listFile(archive);
  ::setlocale(LC_ALL, before.c_str());
  return members;
}

TEST(OtherFormatNames, LibarchiveNamesAreTheSameInEveryLocale) {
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

TEST(OtherFormatNames, AStaticLibraryListsItsObjectsNotItsLinkerTables) {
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
