// 7z: a header dictionary that must not be allocated as stated, archives made by 7z and bsdtar
// listed as 7-Zip lists them, encrypted headers, and sets of volumes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "archive_listing_support.h"
#include "byte_window.h"
#include "memory_source.h"
#include "tool_made_archives.h"
#include "volume_sets.h"

namespace kestrun::archive::testing {
namespace {

// Caps the process's address space for one scope, `room` bytes above what it uses now.
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(std::size_t room) {
    ::getrlimit(RLIMIT_AS, &saved_);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    rlimit capped = saved_;
    capped.rlim_cur =
        std::min<rlim_t>(saved_.rlim_cur, pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + room);
    active_ = ::setrlimit(RLIMIT_AS, &capped) == 0;
  }
  ~AddressSpaceCap() {
    if (active_) ::setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit saved_{};
  bool active_ = false;
};

// The address sanitizer reserves terabytes of shadow memory, so no cap can be set under it.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
    __has_feature(address_sanitizer);
#else
    false;
#endif

TEST(SevenZip, SevenZipHeaderDictionaryOfFourGiBIsNotAllocated) {
  if (!haveTool("7z")) GTEST_SKIP() << "7z is not installed";
  const auto folder = std::filesystem::temp_directory_path() / ("kestrel-dict-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "in");
  std::ofstream(folder / "in" / "ONE.TXT") << "one\n";
  std::ofstream(folder / "in" / "TWO.TXT") << "two\n";
  int status = 0;
  run("cd " + quoted((folder / "in").string()) + " && 7z a -m0=LZMA ../t.7z ONE.TXT TWO.TXT >/dev/null 2>&1", &status);
  ASSERT_EQ(status, 0);
  std::vector<uint8_t> archive = readFile((folder / "t.7z").string());
  std::filesystem::remove_all(folder);

  // The header is packed with LZMA: coder 03 01 01 with five property bytes, the last four the
  // dictionary size. The encoded header sits at the end, after the packed header data.
  const std::vector<uint8_t> coder = {0x23, 0x03, 0x01, 0x01, 0x05};
  const auto found = std::find_end(archive.begin(), archive.end(), coder.begin(), coder.end());
  ASSERT_NE(found, archive.end()) << "7z did not pack its header with LZMA";
  const auto dictionary = static_cast<std::size_t>(found - archive.begin()) + coder.size() + 1;
  ASSERT_LE(dictionary + 4, archive.size());
  std::fill_n(archive.begin() + static_cast<std::ptrdiff_t>(dictionary), 4, uint8_t{0xFF});
  // The archive header's CRC in the start header, and the start header's own, made to agree.
  const uint64_t headerAt = 32 + le64(archive, 12);
  const auto headerCrc =
      static_cast<uint32_t>(::crc32(0, archive.data() + headerAt, static_cast<uInt>(le64(archive, 20))));
  for (int i = 0; i < 4; ++i) archive[28 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(headerCrc >> (8 * i));
  const auto startCrc = static_cast<uint32_t>(::crc32(0, archive.data() + 12, 20));
  for (int i = 0; i < 4; ++i) archive[8 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(startCrc >> (8 * i));

  std::vector<std::string> names;
  {
    // Without a cap a 4 GiB dictionary may well be granted (and never touched); with one, a
    // reader that asks for it gets nothing and lists nothing.
    std::optional<AddressSpaceCap> cap;
    if (!kAddressSanitizer) cap.emplace(std::size_t{512} << 20);
    MemorySource source(archive);
    listSevenZip(source, [&](Member&& m) {
      names.push_back(m.name);
      return true;
    });
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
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
  ASSERT_TRUE(make("7z a -mhe=on -psecret ../hidden.7z ."));
  EXPECT_TRUE(listFile(dir_ / "hidden.7z").empty());
}

TEST_F(VolumeSets, ASevenZipSetListsWholeFromAnyPartAndNamesAMissingOne) {
  if (!make("7z", "7z a -bd -v100k -mx=0 ../set.7z A.BIN B.TXT C.BIN >/dev/null")) return;
  ASSERT_TRUE(std::filesystem::exists(dir_ / "set.7z.003"));
  ASSERT_FALSE(std::filesystem::exists(dir_ / "set.7z.004"));
  const std::vector<std::string> parts = {"set.7z.001", "set.7z.002", "set.7z.003"};
  const std::vector<std::string> members = {"A.BIN", "B.TXT", "C.BIN"};
  // The archive header lies in the last part: without any one part nothing can be listed.
  expectSet(parts, members, "set.7z.002", 0);
  expectSet(parts, members, "set.7z.003", 0);
  expectSet(parts, members, "set.7z.001", 0);
}

TEST_F(VolumeSets, APartAloneWhoseSetIsNotBesideItSaysWhichPartIsMissing) {
  if (!make("7z", "7z a -bd -v100k -mx=0 ../set.7z A.BIN B.TXT C.BIN >/dev/null")) return;
  // The second part copied elsewhere, alone.
  std::filesystem::create_directories(dir_ / "alone");
  std::filesystem::copy_file(dir_ / "set.7z.002", dir_ / "alone/set.7z.002");
  const ServicesListing alone = listThroughServices(dir_ / "alone/set.7z.002");
  EXPECT_EQ(alone.status, kArchivePartMissing);
  EXPECT_EQ(alone.missingPart, "set.7z.001");
  EXPECT_TRUE(alone.members.empty());
}

TEST_F(VolumeSets, EncryptedHeadersSayTheyNeedAPasswordEncryptedDataDoesNot) {
  if (!make("7z", "7z a -bd -mhe=on -psecret ../hidden.7z A.BIN B.TXT >/dev/null")) return;
  const ServicesListing hidden = listThroughServices(dir_ / "hidden.7z");
  EXPECT_EQ(hidden.status, kArchiveEncrypted);
  EXPECT_TRUE(hidden.members.empty());
  // Only the data encrypted: the names are there to list.
  ASSERT_TRUE(make("7z", "7z a -bd -psecret ../data-only.7z A.BIN B.TXT >/dev/null"));
  const ServicesListing dataOnly = listThroughServices(dir_ / "data-only.7z");
  EXPECT_EQ(dataOnly.status, 1);
  EXPECT_EQ(names(dataOnly), (std::vector<std::string>{"A.BIN", "B.TXT"}));
}

}  // namespace
}  // namespace kestrun::archive::testing
