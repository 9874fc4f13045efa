#include "dir_name_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "temp_dir.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

constexpr auto kSettle = 50ms;

class DirNameCacheTest : public kestrel_test::TempDirTest {};

// Each change is made right after the folder was read, mostly within the same step of the
// file system's clock, so a kept listing of a fresh folder is found out by its watch alone.
TEST_F(DirNameCacheTest, AChangedFolderIsReadAgain) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    const char* before;  // host name that "B.TXT" names before the change, "" for none
    std::function<void(const fs::path&)> change;
    const char* after;
  } cases[] = {
      {"file added", "", [](const fs::path& d) { std::ofstream(d / "b.txt").put('x'); }, "b.txt"},
      {"file renamed", "b.txt", [](const fs::path& d) { fs::rename(d / "b.txt", d / "c.txt"); }, ""},
      {"renamed onto the name", "", [](const fs::path& d) { fs::rename(d / "a.txt", d / "b.txt"); }, "b.txt"},
      // "B.txt" comes before "b.txt" in byte order and takes the plain name from it.
      {"case twin created", "b.txt", [](const fs::path& d) { std::ofstream(d / "B.txt").put('x'); }, "B.txt"},
      {"file removed", "b.txt", [](const fs::path& d) { fs::remove(d / "b.txt"); }, ""},
      // rsync and tar set a folder's modification time back after changing it: the change time
      // still tells.
      {"renamed, then the folder's times set back", "",
       [](const fs::path& d) {
         struct stat before {};
         ASSERT_EQ(::stat(d.c_str(), &before), 0);
         fs::rename(d / "a.txt", d / "b.txt");
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
       },
       "b.txt"},
  };
  const struct {
    const char* mode;
    std::chrono::nanoseconds settle;
    bool settlesWhileKept;  // the listing is read fresh, then its times settle before the change
  } modes[] = {
      {"settled folders", kSettle, false},
      {"fresh folders, watched", std::chrono::hours(1), false},  // no folder settles in the test
      {"fresh folders settling while kept", kSettle, true},
  };
  for (const auto& m : modes) {
    int n = 0;
    for (const auto& c : cases) {
      const std::string dir = makeFile(std::string(m.mode) + std::to_string(++n) + "/a.txt", "a");
      const fs::path folder = fs::path(dir).parent_path();
      if (*c.before != '\0') makeFile(folder.filename().string() + "/" + c.before, "b");
    }
    // Let every folder settle, so that its listing is kept by its times.
    if (m.settle == kSettle && !m.settlesWhileKept) std::this_thread::sleep_for(kSettle * 3);

    DirNameCache cache(m.settle, m.settle);
    n = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m.mode) + ": " + c.what);
      const std::string folder = host(std::string(m.mode) + std::to_string(++n));
      const auto wanted = [](const char* name) { return *name ? std::optional<std::string>(name) : std::nullopt; };
      if (m.settlesWhileKept) {  // changed just now
        std::ofstream(folder + "/fresh.tmp").put('x');
        fs::remove(folder + "/fresh.tmp");
      }
      EXPECT_EQ(cache.hostNameOf(folder, "B.TXT"), wanted(c.before));
      if (m.settlesWhileKept) std::this_thread::sleep_for(kSettle * 3);
      const std::size_t reads = cache.directoryReads();
      EXPECT_EQ(cache.hostNameOf(folder, "A.TXT"), std::optional<std::string>("a.txt"));
      EXPECT_EQ(cache.directoryReads(), reads) << "an unchanged folder is read once";

      c.change(folder);
      EXPECT_EQ(cache.hostNameOf(folder, "B.TXT"), wanted(c.after));
    }
    EXPECT_EQ(cache.visibleNameOf(host(std::string(m.mode) + "4"), "b.txt"), std::optional<std::string>("B~1.TXT"));
  }
}

TEST_F(DirNameCacheTest, AFolderChangedJustNowIsKeptOnlyWhileWatched) {
  makeFile("d/readme.txt");
  const struct {
    bool watch;
    std::size_t reads;  // for two lookups
  } cases[] = {{true, 1}, {false, 2}};
  for (const auto& c : cases) {
    DirNameCache cache(std::chrono::hours(1), std::chrono::hours(1), 8, c.watch);  // it never settles
    EXPECT_EQ(cache.hostNameOf(host("d"), "README.TXT"), std::optional<std::string>("readme.txt"));
    EXPECT_EQ(cache.hostNameOf(host("d"), "README.TXT"), std::optional<std::string>("readme.txt"));
    EXPECT_EQ(cache.directoryReads(), c.reads) << c.watch;
    EXPECT_EQ(cache.hostNameOf(host("missing"), "X"), std::nullopt);
    EXPECT_EQ(cache.visibleNameOf(host("d"), "gone.txt"), std::nullopt);
  }
}

// Many changes between two lookups: the watch's queue of events overflows or is drained, and
// either way the listing is read again.
TEST_F(DirNameCacheTest, AFolderChangedManyTimesIsReadAgain) {
  makeFile("d/a.txt");
  DirNameCache cache(std::chrono::hours(1), std::chrono::hours(1));
  EXPECT_EQ(cache.hostNameOf(host("d"), "A.TXT"), std::optional<std::string>("a.txt"));
  for (int i = 0; i < 10000; ++i) {  // 20,000 events: more than the queue holds
    std::filesystem::rename(dir_ / "d" / "a.txt", dir_ / "d" / "b.txt");
    std::filesystem::rename(dir_ / "d" / "b.txt", dir_ / "d" / "a.txt");
  }
  std::filesystem::rename(dir_ / "d" / "a.txt", dir_ / "d" / "c.txt");
  EXPECT_EQ(cache.hostNameOf(host("d"), "A.TXT"), std::nullopt);
  EXPECT_EQ(cache.hostNameOf(host("d"), "C.TXT"), std::optional<std::string>("c.txt"));
}

// On a file system that stamps whole seconds, a file made in the same second as the change
// before it leaves the folder's times as they were: a listing read in between must not be kept
// by its times alone (50 ms after a whole second looks settled to a fine clock). The real thing,
// an ext4 image with small inodes, needs root and a loop device; it is mounted in a private mount
// namespace of a child, which takes the mount away when it ends.
TEST_F(DirNameCacheTest, AFileMadeInTheSameWholeSecondShows) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system image needs root";
  const std::string image = host("whole.img");
  const std::string mnt = host("mnt");
  std::filesystem::create_directory(mnt);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    const std::string make = "truncate -s 8M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image +
                             "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mnt + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) ::_exit(77);
    const std::string folder = mnt + "/d";
    if (::mkdir(folder.c_str(), 0755) != 0) ::_exit(2);
    // Start early in a second, so that the listing is read more than 50 ms after the second began
    // and the next file is made within the same second.
    for (;;) {
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      if (now.tv_nsec > 100'000'000 && now.tv_nsec < 500'000'000) break;
      std::this_thread::sleep_for(10ms);
    }
    DirNameCache cache;  // the settle times of the real programs
    std::ofstream(folder + "/a.txt").put('a');
    struct stat before {};
    ::stat(folder.c_str(), &before);
    if (cache.hostNameOf(folder, "A.TXT") != std::optional<std::string>("a.txt")) ::_exit(3);
    std::ofstream(folder + "/b.txt").put('b');
    struct stat after {};
    ::stat(folder.c_str(), &after);
    // Not in the same second after all, or not stamped in whole seconds: nothing shown.
    if (after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != 0) ::_exit(78);
    ::_exit(cache.hostNameOf(folder, "B.TXT") == std::optional<std::string>("b.txt") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no loop device or ext4 image to be had";
  if (WEXITSTATUS(status) == 78) GTEST_SKIP() << "the second files were not made in one whole second";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a file made in the same whole second as the listing did not show";
}

// The same with no watch to tell (as on a network file system): a folder whose times show whole
// seconds is read again at every lookup until they lie the long settle time in the past. Its
// modification time is set to a whole second by hand here, as a copying program sets it.
TEST_F(DirNameCacheTest, AWholeSecondFolderIsKeptOnlyOnceItsTimesSettle) {
  makeFile("d/a.txt");
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {{now.tv_sec, 0}, {now.tv_sec, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("d").c_str(), times, 0), 0);
  std::this_thread::sleep_for(kSettle * 3);  // settled to the fine clock
  DirNameCache cache(std::chrono::hours(1), kSettle, 8, false);
  EXPECT_EQ(cache.hostNameOf(host("d"), "A.TXT"), std::optional<std::string>("a.txt"));
  EXPECT_EQ(cache.hostNameOf(host("d"), "A.TXT"), std::optional<std::string>("a.txt"));
  EXPECT_EQ(cache.directoryReads(), 2u);
}

// "." is looked at without a name: a listing kept of it still gives way to a change made by
// another process, and to the program changing its current directory.
TEST_F(DirNameCacheTest, TheCurrentFolderIsLookedAtAtEveryLookup) {
  makeFile("one/a.txt");
  makeFile("two/A.TXT");
  makeFile("two/a.txt");
  std::this_thread::sleep_for(kSettle * 3);  // settled: kept by the times alone
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "watched" : "settled");
    DirNameCache cache(watched ? std::chrono::nanoseconds(std::chrono::hours(1)) : kSettle,
                       watched ? std::chrono::nanoseconds(std::chrono::hours(1)) : kSettle);
    std::filesystem::current_path(dir_ / "one");
    EXPECT_EQ(cache.hostNameOf(".", "A.TXT"), std::optional<std::string>("a.txt"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(::rename("a.txt", "b.txt") == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(cache.hostNameOf(".", "A.TXT"), std::nullopt);
    EXPECT_EQ(cache.hostNameOf(".", "B.TXT"), std::optional<std::string>("b.txt"));
    std::filesystem::rename("b.txt", "a.txt");

    std::filesystem::current_path(dir_ / "two");
    EXPECT_EQ(cache.hostNameOf(".", "A.TXT"), std::optional<std::string>("A.TXT"));
    EXPECT_EQ(cache.hostNameOf(".", "A~1.TXT"), std::optional<std::string>("a.txt"));
    std::filesystem::current_path(dir_);
  }
}

// Runs `check` in a child that an alarm ends after ten seconds, so that a lookup that never ends
// fails the test instead of holding it up; true when it ended and `check` held.
bool endsAndHolds(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::alarm(10);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Lists of exactly 16, 32 and 64 names meet the index at the sizes where it grows: a lookup of
// a name that is not there must still come to an empty slot and end.
TEST(NameIndex, FindsEveryNameOfAListAndNoOther) {
  for (const int count : {5000, 16, 32, 64}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("f" + std::to_string(i) + ".txt");
    if (count == 5000) names.push_back("f7.txt");  // a second of equal names is never the one found
    NameIndex index;
    EXPECT_EQ(index.find(names, "f1.txt"), std::nullopt);  // not built yet
    index.build(names);
    for (int i = 0; i < count; ++i) ASSERT_EQ(index.find(names, names[static_cast<std::size_t>(i)]), i) << i;
    EXPECT_TRUE(endsAndHolds([&] {
      bool none = true;
      for (const char* absent : {"", "f5000.txt", "F1.TXT", "f1.tx", "f1.txt "}) none &= !index.find(names, absent);
      return none;
    })) << "a name that is not there was found, or its lookup did not end";
    index.build({});
    EXPECT_EQ(index.find(names, "f1.txt"), std::nullopt);
  }
}

// The same through a real folder of each of those sizes, by visible and by host name.
TEST_F(DirNameCacheTest, ANameMissingFromAFolderOfAPowerOfTwoEntriesIsNotFound) {
  for (const int count : {16, 32, 64}) {
    SCOPED_TRACE(count);
    const std::string folder = "n" + std::to_string(count);
    for (int i = 0; i < count; ++i) makeFile(folder + "/f" + std::to_string(i) + ".txt");
    EXPECT_TRUE(endsAndHolds([&] {
      DirNameCache cache;
      return cache.hostNameOf(host(folder), "NEW.BIN") == std::nullopt &&
             cache.visibleNameOf(host(folder), "new.bin") == std::nullopt &&
             cache.hostNameOf(host(folder), "F0.TXT") == std::optional<std::string>("f0.txt");
    }));
  }
}

// The entry found last is tried first; a lookup in any order, or in another listing, still finds
// the entry that shows under the name, and only that.
TEST_F(DirNameCacheTest, NamesLookedUpInAnyOrderFindTheirOwnEntries) {
  for (const char* name : {"a/one.txt", "a/two.txt", "a/three.txt", "b/two.txt", "b/TWO.TXT"}) makeFile(name);
  DirNameCache cache;
  int error = 0;
  const auto a = cache.listing(host("a"), error);
  const auto b = cache.listing(host("b"), error);
  ASSERT_TRUE(a && b);
  const auto hostOf = [](const DirNameCache::Listing& listing, const char* visible) {
    const auto at = listing.indexOfVisible(visible);
    return at ? listing.hostNames[*at] : std::string("-");
  };
  const std::pair<const char*, const char*> order[] = {{"ONE.TXT", "one.txt"},     {"TWO.TXT", "two.txt"},
                                                       {"THREE.TXT", "three.txt"}, {"THREE.TXT", "three.txt"},
                                                       {"TWO.TXT", "two.txt"},     {"ONE.TXT", "one.txt"}};
  for (const auto& [visible, hostName] : order) EXPECT_EQ(hostOf(*a, visible), hostName) << visible;
  EXPECT_EQ(hostOf(*b, "TWO.TXT"), "TWO.TXT");
  EXPECT_EQ(hostOf(*b, "TWO~1.TXT"), "two.txt");
  EXPECT_EQ(hostOf(*b, "ONE.TXT"), "-");
  EXPECT_EQ(hostOf(*a, "TWO~1.TXT"), "-");
  EXPECT_EQ(hostOf(*a, "TWO.TXT"), "two.txt");
}

}  // namespace
