// The Archive... services of kestrun as the viewer calls them: DOS-form paths, one listing at a
// time, masks, names returned whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "archive_listing_support.h"
#include "dos_path.h"
#include "kestrun.h"
#include "lease_holder.h"

namespace kestrun::archive::testing {
namespace {

// Walks one listing from start to end as a caller of the services does: ArchiveFindFirst opens it,
// each zero status means that a member is current, ArchiveFindNext moves on, and ArchiveClose ends
// it. The listing lives between the calls, not in a handle, so the close also runs when nothing
// was found. Names are cut to the returned length because short ones arrive filled with blanks.
// The status of the first call goes to `first`, which tells a refused or empty search from a
// finished one.
std::vector<std::string> namesListed(const std::string& hostPath, const std::string& mask, int16_t* first = nullptr) {
  std::vector<std::string> names;
  int16_t status = 0;
  ArchiveFindFirst(platform::dosPathOf(hostPath), mask, status);
  if (first != nullptr) *first = status;
  while (status == 0) {
    std::string text;
    int16_t length = 0;
    ArchiveEntryName(text, length);
    names.push_back(text.substr(0, static_cast<std::size_t>(length)));
    ArchiveFindNext(status);
  }
  ArchiveClose();
  return names;
}

// Each test gets its own four.zip with four small members, plus a text file that is no archive. A
// skip or failed assertion in SetUp keeps the test body from running.
class ArchiveServices : public ::testing::Test {
 protected:
  void SetUp() override {
    useUtc();
    if (!haveTool("zip")) GTEST_SKIP() << "zip is not installed";
    dir_.write("in/a.txt", "a", "2000-01-01 00:00:00");
    dir_.write("in/b.dat", "bb", "2000-01-01 00:00:00");
    dir_.write("in/C.TXT", "ccc", "2000-01-01 00:00:00");
    dir_.write("in/" + longName_, "long", "2000-01-01 00:00:00");
    int status = 0;
    // zip runs inside the folder so that the members have bare names. Their order here is the
    // order in which the tests expect them.
    run("cd " + quoted(dir_ / "in") + " && zip -q ../four.zip a.txt b.dat C.TXT " + longName_, &status);
    ASSERT_EQ(status, 0);
    dir_.write("text.txt", "This is no archive at all.\n", "2000-01-01 00:00:00");
  }
  // A failed assertion leaves a test early with its listing still open; closing here keeps it from
  // reaching the next test.
  void TearDown() override { ArchiveClose(); }

  TempDir dir_;
  // 100 + 19 = 119 characters, well past the 80 to which short names are filled.
  const std::string longName_ = std::string(100, 'L') + "-last-nineteen!.bin";
};

TEST_F(ArchiveServices, MasksSelectMembersWithoutRegardToCase) {
  EXPECT_EQ(namesListed(dir_ / "four.zip", "*.*").size(), 4u);
  // The mask ignores case, but each name comes back in the case it was stored in.
  EXPECT_EQ(namesListed(dir_ / "four.zip", "*.txt"), (std::vector<std::string>{"a.txt", "C.TXT"}));
  EXPECT_EQ(namesListed(dir_ / "four.zip", "?.DAT"), (std::vector<std::string>{"b.dat"}));
  int16_t first = 0;
  EXPECT_TRUE(namesListed(dir_ / "four.zip", "*.none", &first).empty());
  EXPECT_NE(first, 0);
}

TEST_F(ArchiveServices, NamesAreBlankFilledToEightyOrReturnedWhole) {
  // Starts non-zero, so the check below passes only if the call itself reports success.
  int16_t status = 1;
  ArchiveFindFirst(platform::dosPathOf(dir_ / "four.zip"), "*.*", status);
  ASSERT_EQ(status, 0);
  std::string text;
  int16_t length = 0;
  ArchiveEntryName(text, length);
  EXPECT_EQ(length, 5);
  // 5 characters and 75 blanks make 80.
  EXPECT_EQ(text, "a.txt" + std::string(75, ' '));
  // Three steps lead from the first member to the fourth, the one with the long name.
  for (int i = 0; i < 3; ++i) ArchiveFindNext(status);
  ASSERT_EQ(status, 0);
  ArchiveEntryName(text, length);
  ASSERT_EQ(static_cast<std::size_t>(length), longName_.size());
  EXPECT_EQ(text, longName_);
  EXPECT_EQ(text.substr(text.size() - 19), "-last-nineteen!.bin");
  uint32_t crc = 0;
  int64_t size = 0, packed = 0;
  ArchiveEntryCrc(crc);
  ArchiveEntrySizes(size, packed);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(crc, 0x3B97A968u);  // CRC-32 of "long"
}

TEST_F(ArchiveServices, NothingCurrentGivesNonZeroStatusAndZeros) {
  // A file that does not exist, a file that is no archive, and a folder.
  for (const std::string& path : {dir_ / "missing.zip", dir_ / "text.txt", dir_.path().string()}) {
    SCOPED_TRACE(path);
    int16_t status = 0;
    ArchiveFindFirst(platform::dosPathOf(path), "*.*", status);
    EXPECT_NE(status, 0);
    // Starting from 9, the zeros below prove that the call cleared the values rather than leaving
    // them alone.
    int16_t month = 9, day = 9, year = 9;
    ArchiveEntryDate(month, day, year);
    EXPECT_EQ(month + day + year, 0);
    uint32_t crc = 7;
    ArchiveEntryCrc(crc);
    EXPECT_EQ(crc, 0u);
    ArchiveFindNext(status);
    EXPECT_NE(status, 0);
    ArchiveClose();
  }
  int16_t status = 0;
  ArchiveFindFirst("Q:\\NO\\SUCH.ZIP", "*.*", status);  // a drive the suite does not offer
  EXPECT_NE(status, 0);
}

// A pipe nobody writes to is no archive: the listing says so at once instead of waiting for a
// writer (a wait would hold the viewer forever).
TEST_F(ArchiveServices, APipeWithoutAWriterIsRefusedWithoutWaiting) {
  const std::string fifo = dir_ / "pipe.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Runs on a thread of its own so that this one can time the wait and step in.
  auto listed = std::async(std::launch::async, [&] {
    int16_t status = 0;
    ArchiveFindFirst(platform::dosPathOf(fifo), "*.*", status);
    return status;
  });
  if (listed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Give the waiting open its writer, so that the test ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    ADD_FAILURE() << "the listing waited on a pipe without a writer";
  }
  // get() waits for the thread to finish, so the writer has to be offered before it.
  EXPECT_NE(listed.get(), 0);
}

// An archive under a lease of another process (a file server's oplock) is listed once the
// holder lets go, as an open that may wait finds it.
TEST_F(ArchiveServices, AnArchiveUnderALeaseIsListed) {
  kestrel_test::LeaseHolder holder(dir_ / "four.zip", F_WRLCK);
  if (!holder.held()) GTEST_SKIP() << "the host grants no lease on this file here";
  int16_t status = 1;
  ArchiveFindFirst(platform::dosPathOf(dir_ / "four.zip"), "*.*", status);
  EXPECT_EQ(status, 0) << "an archive under a lease listed nothing";
  ArchiveClose();
  EXPECT_TRUE(holder.broken()) << "the listing's open did not meet the lease";
}

TEST_F(ArchiveServices, CloseIsHarmlessAndEndsTheListing) {
  ArchiveClose();  // without a listing
  int16_t status = 1;
  ArchiveFindFirst(platform::dosPathOf(dir_ / "four.zip"), "*.*", status);
  ASSERT_EQ(status, 0);
  ArchiveClose();
  ArchiveClose();  // twice
  std::string text;
  // Starts at 3, so that a length of 0 shows the call reset it.
  int16_t length = 3;
  ArchiveEntryName(text, length);
  EXPECT_EQ(length, 0);
  ArchiveFindNext(status);
  EXPECT_NE(status, 0);
  // The end stays the end.
  ArchiveFindFirst(platform::dosPathOf(dir_ / "four.zip"), "B.*", status);
  ASSERT_EQ(status, 0);
  ArchiveFindNext(status);
  EXPECT_NE(status, 0);
  // Asks again after the end: a further step must neither wrap round to b.dat nor report success.
  ArchiveFindNext(status);
  EXPECT_NE(status, 0);
}

TEST_F(ArchiveServices, ABareCompressedStreamIsNamedAfterTheArchive) {
  if (!haveTool("xz")) GTEST_SKIP() << "xz is not installed";
  int status = 0;
  run("cd " + quoted(dir_.path()) + " && xz -c text.txt > notes.txt.xz", &status);
  ASSERT_EQ(status, 0);
  // The packed file was text.txt, so the expected name can come only from the archive's own name
  // without its .xz.
  EXPECT_EQ(namesListed(dir_ / "notes.txt.xz", "*.*"), (std::vector<std::string>{"notes.txt"}));
}

// Eight threads list archives of several formats at once, each one its own listing, over and
// over: every listing is whole and right. A second ArchiveFindFirst in a thread still ends that
// thread's first listing, and no other thread's.
TEST_F(ArchiveServices, ThreadsListSideBySideEachItsOwnListing) {
  int status = 0;
  run("cd " + quoted(dir_ / "in") + " && tar cf ../four.tar * && gzip -c ../four.tar > ../four.tgz", &status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> archives = {dir_ / "four.zip", dir_ / "four.tar", dir_ / "four.tgz"};
  std::vector<std::vector<std::string>> expected;
  for (const std::string& archive : archives) {
    expected.push_back(namesListed(archive, "*.*"));
    ASSERT_EQ(expected.back().size(), 4u) << archive;
  }
  constexpr int kThreads = 8, kRounds = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t which = static_cast<std::size_t>(t + round) % archives.size();
        if (namesListed(archives[which], "*.*") != expected[which]) ++wrong;
        // Two listings started in a row: the second is the thread's listing.
        int16_t first = 1, second = 1;
        ArchiveFindFirst(platform::dosPathOf(archives[which]), "A.*", first);
        ArchiveFindFirst(platform::dosPathOf(archives[(which + 1) % archives.size()]), "C.*", second);
        std::string text;
        int16_t length = 0;
        ArchiveEntryName(text, length);
        if (first != 0 || second != 0 || text.substr(0, static_cast<std::size_t>(length)) != "C.TXT") ++wrong;
        ArchiveFindNext(second);
        if (second == 0) ++wrong;
        ArchiveClose();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The progress function is asked while the archive is read; when it answers false the listing
// keeps the members read before and says it was stopped.
TEST_F(ArchiveServices, AProgressFunctionThatSaysStopStopsTheReading) {
  ArchiveListing listing(ListingBudget{.progressEvery = std::chrono::seconds(0)});
  std::vector<int64_t> reported;
  listing.open(dir_ / "four.zip", "*.*", [&](int64_t members) {
    reported.push_back(members);
    return members < 2;
  });
  EXPECT_EQ(reported, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(listing.size(), 2u);
  EXPECT_TRUE(listing.stopped());
  EXPECT_FALSE(listing.cut());
}

}  // namespace
}  // namespace kestrun::archive::testing
