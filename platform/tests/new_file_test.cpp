// The new file a Save As to a new name builds, made both ways (unnamed, and under a scratch name
// where the file system has no unnamed files): no other user can open it while it is built, it
// takes its name only when that name is still free, it gets the rights any new file there gets,
// and nothing of it is left when it is not named.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "child_process.h"
#include "new_file.h"
#include "refused_calls.h"
#include "run_error.h"
#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;

class NewFileTest : public kestrel_test::TempDirTest, public ::testing::WithParamInterface<NewFile::Kind> {
 protected:
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  static void put(const NewFile& file, const std::string& bytes) {
    ASSERT_EQ(::pwrite(file.descriptor(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // May the user nobody open `path` for reading?
  static bool nobodyOpens(const std::string& path) {
    return kestrel_test::inChild([&] {
             if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 2;
             return ::open(path.c_str(), O_RDONLY | O_NONBLOCK) >= 0 ? 0 : 1;
           }) == 0;
  }
  static std::string accessList(const std::string& path) {
    std::string list(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size());
    list.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return list;
  }
};

TEST_P(NewFileTest, NoOtherUserCanOpenItWhileItIsBuiltAndItTakesTheUsualRights) {
  ::chmod(dir_.c_str(), 0755);
  const mode_t mask = ::umask(022);
  {
    NewFile file(dir_.string(), host("T.BIN"), GetParam());
    put(file, "secret");
    if (GetParam() == NewFile::Kind::Unnamed && file.scratchPath().empty()) {
      EXPECT_TRUE(names().empty()) << "an unnamed file has no name anybody could open";
    } else {
      ASSERT_FALSE(file.scratchPath().empty());
      struct stat st {};
      ASSERT_EQ(::stat(file.scratchPath().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 077, 0u) << "the group or others have rights to the file being built";
      const std::string name = fs::path(file.scratchPath()).filename().string();
      EXPECT_EQ(name.find(std::to_string(::getpid())), std::string::npos) << name << " can be guessed";
      if (::geteuid() == 0) {
        EXPECT_FALSE(nobodyOpens(file.scratchPath()));
      }
    }
    file.name(host("T.BIN"));
  }
  ::umask(mask);
  EXPECT_EQ(names(), std::vector<std::string>{"T.BIN"});
  EXPECT_EQ(readFile(host("T.BIN")), "secret");
  EXPECT_EQ(fs::status(host("T.BIN")).permissions(), fs::perms(0644));
}

// A folder whose default access list lets nobody read and write new files: the file gets the
// very list a file made there with open() gets.
TEST_P(NewFileTest, GetsTheFoldersDefaultAccessListAsAnyNewFileThere) {
  // A list with a named user and a mask, and the least list there is (owner, group, others: no
  // mask, so the group's own entry is what the rights cut).
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "a named user and a mask" : "owner, group and others only");
    const std::string tag = named ? "1" : "2";
    std::vector<uint8_t> list{2, 0, 0, 0};
    const auto entry = [&](uint16_t kind, uint16_t perm, uint32_t id) {
      const uint8_t bytes[8] = {static_cast<uint8_t>(kind),     static_cast<uint8_t>(kind >> 8),
                                static_cast<uint8_t>(perm),     0,
                                static_cast<uint8_t>(id),       static_cast<uint8_t>(id >> 8),
                                static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
      list.insert(list.end(), bytes, bytes + 8);
    };
    entry(0x01, 7, UINT32_MAX);
    if (named) entry(0x02, 6, kNobody);
    entry(0x04, 5, UINT32_MAX);
    if (named) entry(0x10, 7, UINT32_MAX);
    entry(0x20, 5, UINT32_MAX);
    if (::setxattr(dir_.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0)
      GTEST_SKIP() << "no access lists here";
    const int made = ::open(host("MADE" + tag).c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(made, 0);
    ::close(made);
    {
      NewFile file(dir_.string(), host("T" + tag), GetParam());
      put(file, "data");
      file.name(host("T" + tag));
    }
    if (named) {
      EXPECT_FALSE(accessList(host("MADE" + tag)).empty());
    }
    EXPECT_EQ(accessList(host("T" + tag)), accessList(host("MADE" + tag)));
    EXPECT_EQ(fs::status(host("T" + tag)).permissions(), fs::status(host("MADE" + tag)).permissions());

    // Made with fewer rights (a private file's copy), the list is cut to them as open() cuts it.
    const int own = ::open(host("OWN" + tag).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(own, 0);
    ::close(own);
    {
      NewFile file(dir_.string(), host("P" + tag), GetParam(), 0600);
      put(file, "data");
      file.name(host("P" + tag));
    }
    EXPECT_EQ(accessList(host("P" + tag)), accessList(host("OWN" + tag)));
    EXPECT_EQ(fs::status(host("P" + tag)).permissions(), fs::status(host("OWN" + tag)).permissions());
    EXPECT_FALSE(nobodyOpens(host("P" + tag)));
  }
}

TEST_P(NewFileTest, ANameTakenMeanwhileIsLeftAsItIs) {
  {
    NewFile file(dir_.string(), host("T.BIN"), GetParam());
    put(file, "ours");
    makeFile("T.BIN", "theirs");
    try {
      file.name(host("T.BIN"));
      ADD_FAILURE() << "the name was taken";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kFileAlreadyExists);
    }
  }
  EXPECT_EQ(readFile(host("T.BIN")), "theirs");
  EXPECT_EQ(names(), std::vector<std::string>{"T.BIN"});
}

TEST_P(NewFileTest, NothingIsLeftOfAFileThatIsNotNamed) {
  int fd = -1;
  {
    NewFile file(dir_.string(), host("T.BIN"), GetParam());
    put(file, "half");
    fd = file.descriptor();
  }
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor was left open";
}

TEST_P(NewFileTest, AMissingFolderIsAPathNotFound) {
  try {
    NewFile file(host("NOSUCH"), host("NOSUCH/T.BIN"), GetParam());
    ADD_FAILURE() << "a file was made in a missing folder";
  } catch (const platform::RunError& e) {
    EXPECT_EQ(e.number(), platform::kPathNotFound);
  }
}

// A folder where the user may make no file: 70, and nothing made.
TEST_P(NewFileTest, AFolderWhereNoFileMayBeMadeIsPermissionDenied) {
  ::chmod(dir_.c_str(), 0555);
  const int result = kestrel_test::inChild([&] {
    // Root may write anywhere: the folder is tried as the user nobody.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      return 100;
    try {
      NewFile file(dir_.string(), host("T.BIN"), GetParam());
      return 0;
    } catch (const platform::RunError& e) {
      return e.number();
    }
  });
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(result, platform::kPermissionDenied);
  EXPECT_TRUE(names().empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, NewFileTest, ::testing::Values(NewFile::Kind::Unnamed, NewFile::Kind::Named),
                         [](const auto& param) {
                           return std::string(param.param == NewFile::Kind::Unnamed ? "Unnamed" : "Named");
                         });

// A file made under a scratch name is named on file systems that cannot rename without replacing
// (renameat2 fails with EINVAL): through a second name, and where there are no second names
// either (link fails with EPERM), by a rename after a look at the name. Either way a name taken
// meanwhile is left as it is (58), and no scratch name stays.
class NewFileFallbackTest : public NewFileTest {};

TEST_F(NewFileFallbackTest, IsNamedWhereTheFileSystemCannotRenameWithoutReplacing) {
  constexpr int kNoFilter = 77;
  for (const bool hardLinks : {true, false}) {
    for (const bool taken : {false, true}) {
      SCOPED_TRACE(std::string(hardLinks ? "with" : "without") + " hard links" + (taken ? ", name taken" : ""));
      const int result = kestrel_test::inChild([&] {
        const bool set =
            hardLinks ? kestrel_test::refuseCalls({{__NR_renameat2, EINVAL}})
                      : kestrel_test::refuseCalls({{__NR_renameat2, EINVAL}, {__NR_link, EPERM}, {__NR_linkat, EPERM}});
        if (!set) return kNoFilter;
        {
          NewFile file(dir_.string(), host("T.BIN"), NewFile::Kind::Named);
          put(file, "ours");
          if (taken) makeFile("T.BIN", "theirs");
          try {
            file.name(host("T.BIN"));
            EXPECT_FALSE(taken) << "a name taken meanwhile was used";
          } catch (const platform::RunError& e) {
            EXPECT_TRUE(taken) << "error " << e.number();
            EXPECT_EQ(e.number(), platform::kFileAlreadyExists);
          }
        }
        EXPECT_EQ(names(), std::vector<std::string>{"T.BIN"});
        EXPECT_EQ(readFile(host("T.BIN")), taken ? "theirs" : "ours");
        return kestrel_test::childResult();
      });
      if (result == kNoFilter) GTEST_SKIP() << "no seccomp filter can be set here";
      EXPECT_EQ(result, 0);
      fs::remove(host("T.BIN"));
    }
  }
}

}  // namespace
}  // namespace platform
