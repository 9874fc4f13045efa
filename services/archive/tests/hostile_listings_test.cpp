// Archives that state more than they hold: a member count no file of that size can back, and
// archives with more members than one listing may keep. Each is listed in a child process whose
// address space is limited, so a listing that believed the count would fail there instead of
// taking the machine. The inputs the fuzzer found troublesome (fuzz_regressions/) are replayed
// the same way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "archive_listing_support.h"
#include "dos_path.h"
#include "kestrun.h"
#include "sanitizer.h"

namespace kestrun::archive::testing {
namespace {

const std::string kHostileSevenZip = KESTREL_HOSTILE_7Z;
const std::string kFuzzRegressions = KESTREL_FUZZ_REGRESSIONS;

// The sanitizer's shadow memory needs terabytes of address space.
constexpr bool kSanitized = kestrel_test::kAddressSanitizer;

constexpr rlim_t kAddressSpace = rlim_t{768} << 20;

struct ChildResult {
  bool exitedCleanly = false;
  long value = -1;
};

// Runs `work` in a child limited to kAddressSpace bytes of memory; its result comes back through
// a pipe. A child that runs out of memory or crashes does not exit cleanly.
ChildResult inLimitedChild(const std::function<long()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!kSanitized) {
      const rlimit limit{kAddressSpace, kAddressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    const long value = work();
    const ssize_t wrote = ::write(fds[1], &value, sizeof value);
    ::_exit(wrote == sizeof value ? 0 : 3);
  }
  ::close(fds[1]);
  ChildResult result;
  long value = -1;
  if (::read(fds[0], &value, sizeof value) == sizeof value) result.value = value;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::string hostileSevenZip(const TempDir& dir, const std::string& name, long count, long names) {
  const std::string path = dir / name;
  int status = 0;
  run("python3 " + quoted(kHostileSevenZip) + " " + quoted(path) + " " + std::to_string(count) + " " +
          std::to_string(names),
      &status);
  EXPECT_EQ(status, 0) << "the 7z generator failed";
  return path;
}

// The viewer's own path through the services: the members listed, and the last status.
struct ServiceListing {
  long members = 0;
  int16_t last = 0;
};

ServiceListing listThroughServices(const std::string& hostPath) {
  ServiceListing listing;
  int16_t status = 1;
  ArchiveFindFirst(platform::dosPathOf(hostPath), "*.*", status);
  while (status == 0) {
    std::string text;
    int16_t length = 0;
    ArchiveEntryName(text, length);
    ++listing.members;
    ArchiveFindNext(status);
  }
  listing.last = status;
  ArchiveClose();
  return listing;
}

// The members an ArchiveListing keeps, or -1 when it was cut (memory ran out, among others).
long keptOrCut(const std::string& hostPath) {
  ArchiveListing listing;
  listing.open(hostPath, "*.*");
  return listing.cut() ? -1 : static_cast<long>(listing.size());
}

TEST(HostileListings, CountsTheHeaderCannotBackAreDamage) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  struct Case {
    const char* what;
    long count, names;
    long listed;
  };
  // 2**27 members in a 16 MiB header that the file keeps in 2.6 KB.
  const Case cases[] = {
      {"no names at all", 1L << 27, 0, 0},
      {"a thousand names", 1L << 27, 1000, 1000},
      {"a count the names back", 1000, 1000, 1000},
  };
  for (const Case& c : cases) {
    const std::string path = hostileSevenZip(dir, "hostile.7z", c.count, c.names);
    const ChildResult result = inLimitedChild([&] { return keptOrCut(path); });
    EXPECT_TRUE(result.exitedCleanly) << c.what;
    EXPECT_EQ(result.value, c.listed) << c.what;
  }
  // Four million folders of four bytes each, in a 2.5 KB file.
  const std::string folders = dir / "folders.7z";
  int status = 0;
  run("python3 " + quoted(kHostileSevenZip) + " " + quoted(folders) + " folders 4000000", &status);
  ASSERT_EQ(status, 0);
  const ChildResult result = inLimitedChild([&] { return keptOrCut(folders); });
  EXPECT_TRUE(result.exitedCleanly) << "four million folders";
  EXPECT_EQ(result.value, 0) << "four million folders";
  const std::string path = hostileSevenZip(dir, "names.7z", 1L << 27, 3);
  ArchiveListing listing;
  ASSERT_TRUE(listing.open(path, "*.*"));
  EXPECT_EQ(listing.current()->name, "a/");
  ASSERT_TRUE(listing.next());
  EXPECT_EQ(listing.current()->name, "b/");
  ASSERT_TRUE(listing.next());
  EXPECT_FALSE(listing.next());
  EXPECT_FALSE(listing.cut());
}

TEST(HostileListings, AListingPastItsBudgetIsCutAndSaysSo) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const std::string five = hostileSevenZip(dir, "five.7z", 5, 5);
  ArchiveListing small(ListingBudget{.maxMembers = 3});
  ASSERT_TRUE(small.open(five, "*.*"));
  EXPECT_EQ(small.size(), 3u);
  EXPECT_TRUE(small.cut());
  ArchiveListing enough(ListingBudget{.maxMembers = 5});
  ASSERT_TRUE(enough.open(five, "*.*"));
  EXPECT_EQ(enough.size(), 5u);
  EXPECT_FALSE(enough.cut());

  // Over two million members, every one with its name: the services keep the first two million
  // and end with the status that says the listing was cut.
  const std::string many = hostileSevenZip(dir, "many.7z", 2'000'100, 2'000'100);
  const ChildResult result = inLimitedChild([&] {
    const ServiceListing listing = listThroughServices(many);
    return listing.last == kArchiveListingCut ? listing.members : -listing.members;
  });
  EXPECT_TRUE(result.exitedCleanly);
  EXPECT_EQ(result.value, static_cast<long>(ListingBudget{}.maxMembers));
  EXPECT_EQ(listThroughServices(five).last, 1);
}

// The members' records and names together are held to the memory limit, however long the
// names: a listing that fits is whole, one that does not is cut with what fits.
TEST(HostileListings, ALongNamedListingUsesWhatItNeedsUpToItsMemoryLimit) {
  if (!haveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  const std::string path = dir / "long-names.zip";
  int status = 0;
  run("python3 -c 'import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
      "    for i in range(20000): z.writestr(\"%s/%06d.txt\" % (\"d\" * 186, i), b\"\")' " +
          quoted(path),
      &status);
  ASSERT_EQ(status, 0);
  // 20,000 names of 197 characters: about 4 MB of names, 1 MB of records.
  ArchiveListing roomy(ListingBudget{.memoryLimit = std::size_t{8} << 20});
  ASSERT_TRUE(roomy.open(path, "*.*"));
  EXPECT_EQ(roomy.size(), 20000u);
  EXPECT_FALSE(roomy.cut());
  ArchiveListing tight(ListingBudget{.memoryLimit = std::size_t{3} << 20});
  ASSERT_TRUE(tight.open(path, "*.*"));
  EXPECT_TRUE(tight.cut());
  EXPECT_GT(tight.size(), 5000u);
  EXPECT_LT(tight.size(), 20000u);
  EXPECT_LE(tight.bytesHeld(), std::size_t{3} << 20);
}

TEST(HostileListings, InputsTheFuzzerFoundListWithinTheLimit) {
  int replayed = 0;
  if (std::filesystem::is_directory(kFuzzRegressions)) {
    for (const auto& entry : std::filesystem::directory_iterator(kFuzzRegressions)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
      const std::string path = entry.path().string();
      const ChildResult result = inLimitedChild([&] { return listThroughServices(path).members; });
      EXPECT_TRUE(result.exitedCleanly) << path;
      ++replayed;
    }
  }
  if (replayed == 0) GTEST_SKIP() << "no fuzz regressions kept yet";
}

}  // namespace
}  // namespace kestrun::archive::testing
