// Sizes that an archive states for itself and that its file cannot back: the readers must
// neither compute with them past the end of the file nor let them size an allocation.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "archive_listing_support.h"
#include "byte_window.h"
#include "memory_source.h"

namespace kestrun::archive::testing {
namespace {

void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value));
  put16(out, static_cast<uint16_t>(value >> 16));
}
void put64(std::vector<uint8_t>& out, uint64_t value) {
  put32(out, static_cast<uint32_t>(value));
  put32(out, static_cast<uint32_t>(value >> 32));
}

// A local header (no central directory follows) whose ZIP64 extra gives the packed size.
void addLocalMember(std::vector<uint8_t>& out, const std::string& name, uint64_t packed64) {
  put32(out, 0x04034b50);
  put16(out, 45);          // version needed
  put16(out, 0);           // flags
  put16(out, 0);           // stored
  put16(out, 0);           // time
  put16(out, 0x2821);      // date: 1-1-2000
  put32(out, 0x3610a686);  // CRC of "hello"
  put32(out, 0xFFFFFFFF);  // packed size: in the ZIP64 extra
  put32(out, 0xFFFFFFFF);  // size: in the ZIP64 extra
  put16(out, static_cast<uint16_t>(name.size()));
  put16(out, 20);
  out.insert(out.end(), name.begin(), name.end());
  put16(out, 0x0001);
  put16(out, 16);
  put64(out, 5);
  put64(out, packed64);
  for (char c : std::string("hello")) out.push_back(static_cast<uint8_t>(c));
}

TEST(StatedSizes, ZipLocalSizePastTheEndEndsTheListingAsDamaged) {
  // 0xFFFF... is read as the largest 63-bit size; 2^62 and one byte too many are merely past
  // the end of the file, one byte too many runs into the next header. The walk must not step to
  // the next header by adding them to the position. A member whose data would run past the
  // file's end is not listed; without an end record the listing says the archive is damaged.
  for (uint64_t packed : {uint64_t{0xFFFFFFFFFFFFFFFF}, uint64_t{1} << 62, uint64_t{6}}) {
    SCOPED_TRACE(packed);
    std::vector<uint8_t> zip;
    addLocalMember(zip, "a.txt", packed);
    addLocalMember(zip, "b.txt", 5);
    MemorySource source(zip);
    std::vector<std::string> names;
    EXPECT_TRUE(listZip(source, [&](Member&& m) {
      names.push_back(m.name);
      return true;
    }));
    EXPECT_EQ(names.size(), packed == 6 ? 1u : 0u);
    EXPECT_TRUE(source.damaged());
  }
}

TEST(StatedSizes, ZipLocalSizeToTheEndStillReachesTheNextMember) {
  std::vector<uint8_t> zip;
  addLocalMember(zip, "a.txt", 5);
  addLocalMember(zip, "b.txt", 5);
  MemorySource source(zip);
  std::size_t members = 0;
  listZip(source, [&](Member&&) { return ++members, true; });
  EXPECT_EQ(members, 2u);
}

TEST(StatedSizes, Zip64ExtraHoldsOnlyTheFieldsMarkedInTheHeader) {
  // A central header whose packed size alone is 0xFFFFFFFF: its ZIP64 extra holds that one
  // field, the packed size, and the size stays the header's own.
  std::vector<uint8_t> zip;
  addLocalMember(zip, "a.bin", 7);
  const std::string name = "a.bin";
  const auto central = static_cast<uint32_t>(zip.size());
  put32(zip, 0x02014b50);
  put16(zip, 0x031e);      // made by Unix
  put16(zip, 45);          // version needed
  put16(zip, 0);           // flags
  put16(zip, 8);           // deflated
  put16(zip, 0);           // time
  put16(zip, 0x2821);      // date
  put32(zip, 0x3610a686);  // CRC
  put32(zip, 0xFFFFFFFF);  // packed size: in the ZIP64 extra
  put32(zip, 5);           // size
  put16(zip, static_cast<uint16_t>(name.size()));
  put16(zip, 12);  // extra length
  put16(zip, 0);   // comment length
  put16(zip, 0);   // disk
  put16(zip, 0);   // internal attributes
  put32(zip, 0100644u << 16);
  put32(zip, 0);  // local header offset
  zip.insert(zip.end(), name.begin(), name.end());
  put16(zip, 0x0001);
  put16(zip, 8);
  put64(zip, 7);
  const auto directorySize = static_cast<uint32_t>(zip.size()) - central;
  put32(zip, 0x06054b50);
  put16(zip, 0);
  put16(zip, 0);
  put16(zip, 1);
  put16(zip, 1);
  put32(zip, directorySize);
  put32(zip, central);
  put16(zip, 0);
  MemorySource source(zip);
  std::vector<Member> members;
  EXPECT_TRUE(listZip(source, [&](Member&& m) {
    members.push_back(std::move(m));
    return true;
  }));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].compressed, 7);
  EXPECT_EQ(members[0].uncompressed, 5);
}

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

TEST(StatedSizes, SevenZipHeaderDictionaryOfFourGiBIsNotAllocated) {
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

}  // namespace
}  // namespace kestrun::archive::testing
