// The lists' view of the host file system in a real temporary folder: visible names of twins
// and of names code page 437 cannot show, dot-files, a directory that may not be read, a large
// directory, typed paths resolved against a list's directory, a deleted current directory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"
#include "error_of.h"
#include "host_file_system.h"
#include "run_error.h"
#include "temp_dir.h"

namespace forms {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// A temporary folder (open to every user, so a test may look at it as another one), removed
// at the end.
class Folder {
 public:
  Folder() {
    fs::permissions(path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  const fs::path& path() const { return dir_.path(); }
  std::string dos() const { return platform::dosPathOf(path().string()); }
  // A file holding its own host name.
  void file(const std::string& name) const { std::ofstream(path() / name) << name; }

 private:
  kestrel_test::TempDir dir_{"kestrel-hostfs"};
};

using kestrel_test::fileContent;

using kestrel_test::errorOf;

TEST(HostFileSystem, EveryListedNameIsDistinctAndLeadsToItsOwnEntry) {
  Folder d;
  // Twins in case, a name code page 437 cannot show (twice, so the tags must differ), a
  // dot-file, and a file and a directory that differ only in case: the file sorts first in
  // byte order, so the directory is the one that carries the tag.
  for (const char* name : {"readme.txt", "README.TXT", "\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE4\xB8\xAD\xE6\x96\x87.txt",
                           ".hidden", "TMP", "Plain.Bin"})
    d.file(name);
  fs::create_directory(d.path() / "tmp");
  std::ofstream(d.path() / "tmp" / "inside.txt") << "inside";
  fs::create_directory(d.path() / ".git");

  HostFileSystem host;
  const Names files = host.files(d.dos(), "*.*");
  const Names dirs = host.directories(d.dos());
  EXPECT_EQ(dirs, (Names{"TMP~1"})) << "dot-directories are left out";
  EXPECT_EQ(files.size(), 6u) << "the dot-file is left out of *.*";
  EXPECT_EQ(std::count(files.begin(), files.end(), ".HIDDEN"), 0);
  for (const char* shown : {"README.TXT", "README~1.TXT", "TMP", "PLAIN.BIN"})
    EXPECT_EQ(std::count(files.begin(), files.end(), shown), 1) << shown;

  // Each shown name leads back to the file it stands for, and all of them to different ones.
  std::set<std::string> reached;
  for (const std::string& shown : files) {
    SCOPED_TRACE(shown);
    const std::string hostPath = platform::hostPathOf(d.dos() + "\\" + shown);
    const std::string content = fileContent(hostPath);
    EXPECT_EQ(content, fs::path(hostPath).filename().string());
    reached.insert(content);
  }
  EXPECT_EQ(reached.size(), files.size());
  EXPECT_EQ(reached.count("readme.txt") + reached.count("README.TXT"), 2u);

  // The directory's shown name enters the directory, not the file that shows as TMP.
  EXPECT_EQ(host.files(d.dos() + "\\TMP~1", "*.*"), (Names{"INSIDE.TXT"}));
  EXPECT_EQ(errorOf([&] { host.directories(d.dos() + "\\TMP"); }), platform::kPathNotFound) << "a file is no directory";

  // A pattern that starts with a dot finds the dot-file.
  EXPECT_EQ(host.files(d.dos(), ".*"), (Names{".HIDDEN"}));
  Names readmes = host.files(d.dos(), "readme*.*");
  std::sort(readmes.begin(), readmes.end());
  EXPECT_EQ(readmes, (Names{"README.TXT", "README~1.TXT"}));
}

// Permission is refused for root too: as root, the test looks through another user's eyes
// in a child process.
TEST(HostFileSystem, ADirectoryThatMayNotBeReadIsListedButRefusesItsContents) {
  Folder d;
  fs::create_directory(d.path() / "locked");
  d.file("locked/secret.txt");
  fs::permissions(d.path() / "locked", fs::perms::none);
  const std::string top = d.dos();
  auto asAnotherUser = [&](const std::function<int()>& look) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(200);
      ::_exit(look());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  HostFileSystem host;
  EXPECT_EQ(asAnotherUser([&] {
              const Names dirs = host.directories(top);
              return dirs == Names{"LOCKED"} ? 0 : 1;
            }),
            0)
      << "the parent lists it";
  EXPECT_EQ(asAnotherUser([&] { return errorOf([&] { host.directories(top + "\\LOCKED"); }); }),
            platform::kPermissionDenied);
  EXPECT_EQ(asAnotherUser([&] { return errorOf([&] { host.files(top + "\\LOCKED", "*.*"); }); }),
            platform::kPermissionDenied);
}

TEST(HostFileSystem, TenThousandFiles) {
  Folder d;
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.%s", 9999 - i, i % 2 ? "odd" : "evn");
    std::ofstream(d.path() / name);
  }
  HostFileSystem host;
  const auto start = std::chrono::steady_clock::now();
  Names all = host.files(d.dos(), "*.*");
  const auto allDone = std::chrono::steady_clock::now();
  const Names odd = host.files(d.dos(), "*.ODD");
  const auto oddDone = std::chrono::steady_clock::now();
  using Millis = std::chrono::duration<double, std::milli>;
  std::cout << "10,000 files: *.* listed in " << Millis(allDone - start).count() << " ms, *.ODD in "
            << Millis(oddDone - allDone).count() << " ms\n";
  ASSERT_EQ(all.size(), 10000u);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all.front(), "F00000.ODD");
  EXPECT_EQ(all.back(), "F09999.EVN");
  EXPECT_EQ(odd.size(), 5000u);
}

TEST(HostFileSystem, TypedPathsResolveAgainstTheListsDirectory) {
  Folder d;
  fs::create_directories(d.path() / "sub" / "deeper");
  HostFileSystem host;
  const std::string base = d.dos() + "\\SUB";
  const std::string parent = d.dos();
  struct Case {
    std::string typed, resolved;
  };
  const std::vector<Case> cases = {
      {"deeper", base + "\\DEEPER"},
      {".\\deeper\\.", base + "\\DEEPER"},
      {"..", parent},
      {"../sub/deeper", base + "\\DEEPER"},
      {"c:deeper", base + "\\DEEPER"},  // drive-relative on the list's own drive
      {"C:", base},
      {"C:..\\..", platform::dosPathOf(d.path().parent_path().string())},
      {"\\", "C:\\"},
      {"c:\\x\\..\\y", "C:\\Y"},
      {"\\..\\..", "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(host.resolve(base, c.typed), c.resolved);
  }
  EXPECT_EQ(errorOf([&] { host.resolve(base, "D:X"); }), platform::kDeviceUnavailable) << "only drive C is there";
  // A list that knows no directory resolves relative paths against the current one.
  const fs::path old = fs::current_path();
  fs::current_path(d.path() / "sub");
  EXPECT_EQ(host.resolve("", "deeper"), base + "\\DEEPER");
  fs::current_path(old);
}

TEST(HostFileSystem, ACurrentDirectoryThatHasBeenDeletedIsAPathNotFound) {
  Folder d;
  fs::create_directory(d.path() / "gone");
  const fs::path old = fs::current_path();
  fs::current_path(d.path() / "gone");
  fs::remove(d.path() / "gone");
  HostFileSystem host;
  EXPECT_EQ(errorOf([&] { host.currentDirectory('C'); }), platform::kPathNotFound);
  EXPECT_EQ(errorOf([&] { host.resolve("", "sub"); }), platform::kPathNotFound);
  EXPECT_EQ(host.resolve("", "\\tmp"), "C:\\TMP");
  EXPECT_EQ(host.resolve("", d.dos()), d.dos());
  EXPECT_EQ(host.files(d.dos(), "*.*"), Names{});
  fs::current_path(old);
}

}  // namespace
}  // namespace forms
