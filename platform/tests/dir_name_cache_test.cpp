#include "dir_name_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "temp_dir.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;

constexpr auto kSettle = 50ms;

class DirNameCacheTest : public testing_support::TempDirTest {};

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
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string dir = makeFile("d" + std::to_string(++n) + "/a.txt", "a");
    const fs::path folder = fs::path(dir).parent_path();
    if (*c.before != '\0') makeFile(folder.filename().string() + "/" + c.before, "b");
  }
  // Let every folder settle, so that its listing is kept.
  std::this_thread::sleep_for(kSettle * 3);

  DirNameCache cache(kSettle);
  n = 0;
  for (const auto& c : cases) {
    const std::string folder = host("d" + std::to_string(++n));
    const auto wanted = [](const char* name) { return *name ? std::optional<std::string>(name) : std::nullopt; };
    EXPECT_EQ(cache.hostNameOf(folder, "B.TXT"), wanted(c.before)) << c.what;
    const std::size_t reads = cache.directoryReads();
    EXPECT_EQ(cache.hostNameOf(folder, "A.TXT"), std::optional<std::string>("a.txt")) << c.what;
    EXPECT_EQ(cache.directoryReads(), reads) << c.what << ": a settled folder is read once";

    c.change(folder);
    EXPECT_EQ(cache.hostNameOf(folder, "B.TXT"), wanted(c.after)) << c.what;
  }
  EXPECT_EQ(cache.visibleNameOf(host("d4"), "b.txt"), std::optional<std::string>("B~1.TXT"));
}

TEST_F(DirNameCacheTest, AFolderChangedJustNowIsNotKept) {
  makeFile("d/readme.txt");
  DirNameCache cache;  // the default settle time of two seconds
  EXPECT_EQ(cache.hostNameOf(host("d"), "README.TXT"), std::optional<std::string>("readme.txt"));
  EXPECT_EQ(cache.hostNameOf(host("d"), "README.TXT"), std::optional<std::string>("readme.txt"));
  EXPECT_EQ(cache.directoryReads(), 2u);
  EXPECT_EQ(cache.hostNameOf(host("missing"), "X"), std::nullopt);
  EXPECT_EQ(cache.visibleNameOf(host("d"), "gone.txt"), std::nullopt);
}

}  // namespace
