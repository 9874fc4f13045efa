// One table of damage: archives made here by the real archivers from the same four members,
// then damaged by one byte, a cut or a field set past the end, each listed through the
// services. Every row says how many members stay listed and the status the listing ends with:
// a damaged archive never ends with the normal end (1), and a whole one always does.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "archive_listing_support.h"
#include "byte_window.h"

namespace kestrun::archive::testing {
namespace {

using Bytes = std::string;

uint16_t get16(const Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}
uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | (static_cast<uint32_t>(get16(b, at + 2)) << 16);
}
void set16(Bytes& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void set32(Bytes& b, std::size_t at, uint32_t v) {
  set16(b, at, static_cast<uint16_t>(v & 0xFFFF));
  set16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

// Where each central directory entry of a ZIP starts, and where its end record does.
struct ZipLayout {
  std::vector<std::size_t> central;
  std::size_t end = 0;
};

ZipLayout zipLayout(const Bytes& zip) {
  ZipLayout layout;
  layout.end = zip.rfind("PK\x05\x06");
  std::size_t at = get32(zip, layout.end + 16);
  while (zip.compare(at, 4, "PK\x01\x02") == 0) {
    layout.central.push_back(at);
    at += 46u + get16(zip, at + 28) + get16(zip, at + 30) + get16(zip, at + 32);
  }
  return layout;
}

// The n-th (from 0) occurrence of `mark` from `from` on.
std::size_t nth(const Bytes& bytes, const std::string& mark, int n, std::size_t from = 0) {
  std::size_t at = bytes.find(mark, from);
  for (int i = 0; i < n && at != std::string::npos; ++i) at = bytes.find(mark, at + 1);
  return at;
}

struct Row {
  std::string label;
  std::string archive;  // which of the made archives
  std::function<Bytes(Bytes)> damage;
  std::size_t members;
  int16_t status;
};

Bytes flip(Bytes b, std::size_t at) {
  b[at] = static_cast<char>(b[at] ^ 0x55);
  return b;
}

class DamageTable : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    for (int i = 1; i <= 4; ++i) {
      std::string text;
      for (int line = 0; line < 100 * i; ++line)
        text += "member " + std::to_string(i) + " line " + std::to_string(line * 7919 % 1009) + "\n";
      dir_.write("in/M" + std::to_string(i) + ".TXT", text, "2020-02-02 10:20:30");
    }
  }

  // Makes `file` with `command` run in the input folder; false (and says why) when its tool is
  // missing.
  bool make(const std::string& tool, const std::string& file, const std::string& command) {
    if (!haveTool(tool)) {
      std::printf("%s is not installed: its rows are left out\n", tool.c_str());
      return false;
    }
    int status = 0;
    const std::string out = run("cd " + quoted(dir_ / "in") + " && { " + command + "; } 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    made_[file] = readFileText(dir_ / file);
    return status == 0;
  }

  static Bytes readFileText(const std::filesystem::path& path) {
    const auto bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
  }

  TempDir dir_;
  std::map<std::string, Bytes> made_;
};

TEST_F(DamageTable, EachDamageEndsWithItsStatusAndTheWholeMembers) {
  make("zip", "t.zip", "zip -q -X ../t.zip M1.TXT M2.TXT M3.TXT M4.TXT");
  make("7z", "t.7z", "7z a -bd ../t.7z M1.TXT M2.TXT M3.TXT M4.TXT >/dev/null");
  make("cpio", "newc.cpio", "ls M?.TXT | cpio -o -H newc > ../newc.cpio");
  make("cpio", "odc.cpio", "ls M?.TXT | cpio -o -H odc > ../odc.cpio");
  make("arj", "t.arj", "arj a ../t.arj M1.TXT M2.TXT M3.TXT M4.TXT >/dev/null");
  make("gcab", "mszip.cab", "gcab -c -z ../mszip.cab M1.TXT M2.TXT M3.TXT M4.TXT");
  make("gzip", "t.tar.gz", "tar cf - M?.TXT | gzip -n > ../t.tar.gz");
  make("zstd", "t.tar.zst", "tar cf - M?.TXT | zstd -q > ../t.tar.zst");
  make("tar", "t.tar", "tar cf ../t.tar M?.TXT");

  const std::vector<Row> rows = {
      // ZIP: the central directory damaged in one entry; the local headers show the rest.
      {"zip: whole", "t.zip", [](Bytes b) { return b; }, 4, 1},
      {"zip: entry 2's signature", "t.zip", [](Bytes b) { return flip(b, zipLayout(b).central[1] + 1); }, 4, 3},
      {"zip: entry 3's name length 12,288", "t.zip",
       [](Bytes b) {
         set16(b, zipLayout(b).central[2] + 28, 12288);
         return b;
       },
       4, 3},
      {"zip: entry 4's extra length past the end", "t.zip",
       [](Bytes b) {
         set16(b, zipLayout(b).central[3] + 30, 60000);
         return b;
       },
       4, 3},
      // Entries that disagree with their local headers: not listed.
      {"zip: entry 2's data past the end", "t.zip",
       [](Bytes b) {
         set32(b, zipLayout(b).central[1] + 42, 1000000000);
         return b;
       },
       3, 3},
      {"zip: directory offset 10^9", "t.zip",
       [](Bytes b) {
         set32(b, zipLayout(b).end + 16, 1000000000);
         return b;
       },
       0, 3},
      {"zip: entry 3's name not its local header's", "t.zip",
       [](Bytes b) { return flip(b, zipLayout(b).central[2] + 46); }, 3, 3},
      {"zip: entry 3's size not its local header's", "t.zip",
       [](Bytes b) {
         set32(b, zipLayout(b).central[2] + 24, 5);
         return b;
       },
       3, 3},
      // The last piece of a ZIP split by bytes in the middle of member 3: member 4 is whole in it.
      {"zip: the last piece of split -b", "t.zip",
       [](Bytes b) { return b.substr((nth(b, "PK\x03\x04", 2) + nth(b, "PK\x03\x04", 3)) / 2); }, 1, 3},
      // cpio with one header byte changed: odc passes over the damaged header and lists the rest.
      {"cpio odc: whole", "odc.cpio", [](Bytes b) { return b; }, 4, 1},
      {"cpio odc: member 2's magic", "odc.cpio", [](Bytes b) { return flip(b, nth(b, "070707", 1) + 2); }, 3, 3},
      {"cpio newc: member 2's magic", "newc.cpio", [](Bytes b) { return flip(b, nth(b, "070701", 1) + 2); }, 1, 3},
      // Another cpio magic number where member 2's stands: libarchive ends there without a word.
      {"cpio newc: member 2's magic another number", "newc.cpio",
       [](Bytes b) {
         b[nth(b, "070701", 1) + 3] = '9';
         return b;
       },
       1, 3},
      // ARJ: member 2's header fails its CRC.
      {"arj: whole", "t.arj", [](Bytes b) { return b; }, 4, 1},
      {"arj: member 2's header", "t.arj", [](Bytes b) { return flip(b, nth(b, "\x60\xEA", 2) + 12); }, 1, 3},
      // Compressed tars cut before their reader's first block is whole.
      {"tar.gz: whole", "t.tar.gz", [](Bytes b) { return b; }, 4, 1},
      {"tar.gz: cut at 1,000 bytes", "t.tar.gz", [](Bytes b) { return b.substr(0, 1000); }, 0, 3},
      {"tar.zst: cut at 1,000 bytes", "t.tar.zst", [](Bytes b) { return b.substr(0, 1000); }, 0, 3},
      // 7z: one byte of the archive header at its end.
      {"7z: whole", "t.7z", [](Bytes b) { return b; }, 4, 1},
      {"7z: a byte of its end header", "t.7z", [](Bytes b) { return flip(b, b.size() - 5); }, 0, 3},
      {"7z: its start header's offset", "t.7z", [](Bytes b) { return flip(b, 13); }, 0, 3},
      // Files that hold a format's signature and nothing more.
      {"7z: the signature only", "t.7z", [](Bytes b) { return b.substr(0, 6); }, 0, 3},
      {"zip: the signature only", "t.zip", [](Bytes b) { return b.substr(0, 4); }, 0, 3},
      {"arj: the signature only", "t.arj", [](Bytes b) { return b.substr(0, 2); }, 0, 3},
      {"cab: the signature only", "mszip.cab", [](Bytes b) { return b.substr(0, 8); }, 0, 3},
      {"tar: cut inside its first header", "t.tar", [](Bytes b) { return b.substr(0, 300); }, 0, 3},
      {"gzip: cut inside its header", "t.tar.gz", [](Bytes b) { return b.substr(0, 5); }, 0, 3},
      {"rar 4: the signature only", "", [](Bytes) { return Bytes("Rar!\x1A\x07\x00", 7); }, 0, 3},
      {"rar 5: the signature only", "", [](Bytes) { return Bytes("Rar!\x1A\x07\x01\x00", 8); }, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    if (!row.archive.empty() && made_.count(row.archive) == 0) continue;
    const auto path = dir_ / ("damaged." + (row.archive.empty() ? std::string("rar") : row.archive));
    writeFile(path, row.damage(row.archive.empty() ? Bytes() : made_[row.archive]));
    const ServicesListing listed = listThroughServices(path);
    EXPECT_EQ(listed.members.size(), row.members);
    EXPECT_EQ(listed.status, row.status);
    // Whatever is listed is whole: one of the four members, with its own size.
    for (const Listed& member : listed.members) {
      std::error_code error;
      const auto size = std::filesystem::file_size(std::filesystem::path(dir_ / "in") / member.name, error);
      EXPECT_FALSE(error) << "listed a member that is none: " << member.name;
      if (!error) {
        EXPECT_EQ(member.size, static_cast<int64_t>(size)) << member.name;
      }
    }
  }
}

// Where a format keeps no figure of a member's own, the services say so instead of making one
// up: a compressed cabinet packs its members together, a WinZip AES (AE-2) member stores no CRC.
TEST_F(DamageTable, FiguresTheFormatDoesNotStoreAreUnknown) {
  if (make("gcab", "none.cab", "gcab -c ../none.cab M1.TXT M2.TXT") &&
      make("gcab", "mszip.cab", "gcab -c -z ../mszip.cab M1.TXT M2.TXT")) {
    const ServicesListing stored = listThroughServices(dir_ / "none.cab");
    ASSERT_EQ(stored.members.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(stored.unknown[i], 0);
      EXPECT_EQ(stored.members[i].packed, stored.members[i].size);
    }
    const ServicesListing packed = listThroughServices(dir_ / "mszip.cab");
    ASSERT_EQ(packed.members.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(packed.unknown[i], kArchiveNoCompressedSize);
      EXPECT_EQ(packed.members[i].packed, 0);
      EXPECT_NE(packed.members[i].crc, 0u);  // computed over the data: a true figure
    }
  }
  if (make("7z", "aes.zip", "7z a -bd -tzip -mem=AES256 -psecret ../aes.zip M1.TXT >/dev/null")) {
    const ServicesListing aes = listThroughServices(dir_ / "aes.zip");
    ASSERT_EQ(aes.members.size(), 1u);
    // 7-Zip writes AE-2 for a member this small: no CRC at all.
    EXPECT_EQ(aes.unknown[0], kArchiveNoCrc);
    EXPECT_EQ(aes.members[0].crc, 0u);
  }
  // An RPM's payload is one compressed cpio: its members take no room of their own.
  if (haveTool("rpmbuild")) {
    writeFile(dir_ / "probe.spec",
              "Name: kestrel-probe\nVersion: 1\nRelease: 1\nSummary: probe\nLicense: MIT\nBuildArch: noarch\n"
              "%description\nprobe\n%install\nmkdir -p %{buildroot}/opt/probe\n"
              "cp %{_sourcedir}/M1.TXT %{buildroot}/opt/probe/\n%files\n/opt/probe/M1.TXT\n");
    int status = 0;
    const std::string out = run("rpmbuild --quiet --define '_topdir " + (dir_ / "rpm") + "' --define '_sourcedir " +
                                    (dir_ / "in") + "' -bb " + quoted(dir_ / "probe.spec") + " 2>&1",
                                &status);
    ASSERT_EQ(status, 0) << out;
    const ServicesListing rpm = listThroughServices(dir_ / "rpm/RPMS/noarch/kestrel-probe-1-1.noarch.rpm");
    ASSERT_EQ(rpm.members.size(), 1u);
    EXPECT_EQ(rpm.unknown[0], kArchiveNoCompressedSize);
    EXPECT_EQ(rpm.members[0].size, static_cast<int64_t>(std::filesystem::file_size(dir_ / "in/M1.TXT")));
  }
  if (make("zip", "plain.zip", "zip -q -X ../plain.zip M1.TXT")) {
    EXPECT_EQ(listThroughServices(dir_ / "plain.zip").unknown, (std::vector<int16_t>{0}));
  }
}

}  // namespace
}  // namespace kestrun::archive::testing
