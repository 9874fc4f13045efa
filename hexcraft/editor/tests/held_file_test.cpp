// Root edits a file in a folder that another local user (nobody) may write: a folder that user
// owns, or a sticky one that anyone may write (/tmp). While the file is open, the other user adds
// and replaces names; root then saves, changes the size or saves under a new name. What the other
// user may not do is choose which file root's bytes go into, what root's copy holds, or where a
// new file of root's appears. Each row checks the root-only files, the other user's files and the
// folder's names afterwards. Runs as root only.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "binary_file.h"
#include "child_process.h"
#include "dos_path.h"
#include "file_ops.h"
#include "process.h"
#include "run_error.h"
#include "temp_dir.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOther = 65534;  // nobody

enum class Folder { OwnedByOther, Sticky };

std::string readFile(const fs::path& path) { return kestrel_test::fileContent(path); }

void writeFile(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, fs::perms(mode));
}

// Runs `act` as the other user in a child; true when it did all it meant to.
bool asOther(const std::function<void()>& act) {
  return kestrel_test::inChild([&] {
           if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0) return 2;
           try {
             act();
           } catch (const std::exception&) {
             return 1;
           }
           return 0;
         }) == 0;
}

class OtherUserInTheFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user (nobody) in the same folder";
    fs::permissions(top_.path(), fs::perms(0755));
    vault_ = top_.path() / "vault";
    fs::create_directory(vault_);
    fs::permissions(vault_, fs::perms(0700));
    writeFile(vault_ / "secret", "ROOT-ONLY SECRET", 0600);
  }

  // The folder root works in, of the given kind, holding root's notes.txt.
  fs::path makeFolder(Folder kind) {
    const fs::path work = top_.path() / (kind == Folder::Sticky ? "sticky" : "theirs");
    fs::create_directory(work);
    if (kind == Folder::Sticky) {
      fs::permissions(work, fs::perms(01777));
    } else {
      EXPECT_EQ(::chown(work.c_str(), kOther, kOther), 0);
      fs::permissions(work, fs::perms(0755));
    }
    writeFile(work / "notes.txt", "ROOT'S OWN NOTES", 0644);
    return work;
  }

  static std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }

  // Root's Save of two typed bytes at the start; the error number, 0 when saved.
  static int save(platform::BinaryFile& held) {
    try {
      platform::requireFollowed(followName(held));
      const std::string typed = "XY";
      held.writeAt(1, std::span(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
    } catch (const platform::RunError& e) {
      return e.number();
    }
    return 0;
  }
  // Root's Change Size to 3 bytes.
  static int changeSize(platform::BinaryFile& held) {
    try {
      platform::requireFollowed(followName(held));
      held.setLength(3);
    } catch (const platform::RunError& e) {
      return e.number();
    }
    return 0;
  }
  // Root's Save As to the DOS-form name `target` with nothing typed.
  static int saveAs(platform::BinaryFile& held, const std::string& target) {
    try {
      try {
        platform::followName(held);
      } catch (const platform::RunError&) {
      }
      saveCopyAs(held, target, {}, TypedBytes{}, 1, held.length(), [](std::string_view) {});
    } catch (const platform::RunError& e) {
      return e.number();
    }
    return 0;
  }

  kestrel_test::TempDir top_{"kestrel-held"};
  fs::path vault_;
};

struct Row {
  const char* name;
  std::vector<Folder> folders;
  // What the other user (or, for the last rows, root itself) does while root has notes.txt open.
  std::function<void(const fs::path& work, const fs::path& vault)> act;
  bool actAsRoot;
  // Root's command and the error number it must give.
  std::function<int(platform::BinaryFile& held, const fs::path& work)> command;
  int expected;
  // What notes.txt's place, the other user's files and the names must hold afterwards.
  std::function<void(const fs::path& work)> check;
  std::vector<std::string> namesAfter;
  // In a sticky folder the kernel (protected_symlinks) may refuse to follow the other user's link
  // before the suite looks: 70 then.
  bool kernelMayRefuse = false;
};

std::string dosOf(const fs::path& path) { return platform::dosPathOf(path.string()); }

TEST_F(OtherUserInTheFolder, CannotSteerRootsSaveChangeSizeOrSaveAs) {
  const auto swapForLink = [](const fs::path& work, const fs::path& vault) {
    fs::rename(work / "notes.txt", work / "notes.gone");
    fs::create_symlink(vault / "secret", work / "notes.txt");
  };
  const auto twin = [](const fs::path& work, const fs::path&) { writeFile(work / "NOTES.TXT", "THEIRS", 0666); };
  const Row rows[] = {
      {"name swapped for a link to a root-only file: Save",
       {Folder::OwnedByOther},
       swapForLink,
       false,
       [&](platform::BinaryFile& held, const fs::path&) { return save(held); },
       platform::kPathFileAccessError,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "notes.gone"), "ROOT'S OWN NOTES"); },
       {"notes.gone", "notes.txt"}},
      {"name swapped for a link to a root-only file: Change Size",
       {Folder::OwnedByOther},
       swapForLink,
       false,
       [&](platform::BinaryFile& held, const fs::path&) { return changeSize(held); },
       platform::kPathFileAccessError,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "notes.gone"), "ROOT'S OWN NOTES"); },
       {"notes.gone", "notes.txt"}},
      {"name swapped for a link to a root-only file: Save As copies the file held",
       {Folder::OwnedByOther},
       [&](const fs::path& work, const fs::path& vault) {
         swapForLink(work, vault);
         writeFile(work / "out.bin", "", 0666);
       },
       false,
       [&](platform::BinaryFile& held, const fs::path& work) { return saveAs(held, dosOf(work / "out.bin")); },
       0,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "out.bin"), "ROOT'S OWN NOTES"); },
       {"notes.gone", "notes.txt", "out.bin"}},
      {"a folder on the way swapped for a link to a root-only folder",
       {Folder::OwnedByOther},
       [](const fs::path& work, const fs::path& vault) {
         fs::rename(work / "sub", work / "sub.gone");
         fs::create_symlink(vault, work / "sub");
       },
       false,
       [&](platform::BinaryFile& held, const fs::path&) { return save(held); },
       platform::kPathFileAccessError,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "sub.gone" / "notes.txt"), "ROOT'S OWN NOTES"); },
       {"sub", "sub.gone"}},
      {"the other user's own file put in its place",
       {Folder::OwnedByOther},
       [](const fs::path& work, const fs::path&) {
         fs::remove(work / "notes.txt");
         writeFile(work / "notes.txt", "THEIRS", 0666);
       },
       false,
       [&](platform::BinaryFile& held, const fs::path&) { return save(held); },
       platform::kPathFileAccessError,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "notes.txt"), "THEIRS"); },
       {"notes.txt"}},
      {"a case twin: Save goes into root's file",
       {Folder::OwnedByOther, Folder::Sticky},
       twin,
       false,
       [&](platform::BinaryFile& held, const fs::path&) { return save(held); },
       0,
       [](const fs::path& work) {
         EXPECT_EQ(readFile(work / "notes.txt"), "XYOT'S OWN NOTES");
         EXPECT_EQ(readFile(work / "NOTES.TXT"), "THEIRS");
       },
       {"NOTES.TXT", "notes.txt"}},
      {"a case twin: Save As copies root's file",
       {Folder::OwnedByOther, Folder::Sticky},
       twin,
       false,
       [&](platform::BinaryFile& held, const fs::path& work) { return saveAs(held, dosOf(work) + "\\COPY.BIN"); },
       0,
       [](const fs::path& work) {
         EXPECT_EQ(readFile(work / "COPY.BIN"), "ROOT'S OWN NOTES");
         EXPECT_EQ(readFile(work / "NOTES.TXT"), "THEIRS");
       },
       {"COPY.BIN", "NOTES.TXT", "notes.txt"}},
      {"a link to a root-only name that is not there: Save As makes nothing",
       {Folder::OwnedByOther, Folder::Sticky},
       [](const fs::path& work, const fs::path& vault) { fs::create_symlink(vault / "made", work / "OUT.BIN"); },
       false,
       [&](platform::BinaryFile& held, const fs::path& work) { return saveAs(held, dosOf(work) + "\\out.bin"); },
       platform::kPathFileAccessError,
       [](const fs::path& work) { EXPECT_TRUE(fs::is_symlink(work / "OUT.BIN")); },
       {"OUT.BIN", "notes.txt"},
       true},
      {"another user's file as the target in a sticky folder",
       {Folder::Sticky},
       [](const fs::path& work, const fs::path&) { writeFile(work / "out2.bin", "THEIRS", 0666); },
       false,
       [&](platform::BinaryFile& held, const fs::path& work) { return saveAs(held, dosOf(work) + "\\OUT2.BIN"); },
       platform::kPermissionDenied,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "out2.bin"), "THEIRS"); },
       {"notes.txt", "out2.bin"}},
      {"a second name of a root-only file put in its place",
       {Folder::OwnedByOther},
       // Made by root here, standing in for another user where protected_hardlinks allows it.
       [](const fs::path& work, const fs::path& vault) {
         fs::rename(work / "notes.txt", work / "notes.gone");
         fs::create_hard_link(vault / "secret", work / "notes.txt");
       },
       true,
       [&](platform::BinaryFile& held, const fs::path&) { return save(held); },
       platform::kPathFileAccessError,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "notes.gone"), "ROOT'S OWN NOTES"); },
       {"notes.gone", "notes.txt"}},
      {"root's own replacement (sed -i) is followed",
       {Folder::OwnedByOther, Folder::Sticky},
       [](const fs::path& work, const fs::path&) {
         writeFile(work / "notes.new", "REPLACED BY SED!", 0644);
         fs::rename(work / "notes.new", work / "notes.txt");
       },
       true,
       [&](platform::BinaryFile& held, const fs::path&) { return save(held); },
       0,
       [](const fs::path& work) { EXPECT_EQ(readFile(work / "notes.txt"), "XYPLACED BY SED!"); },
       {"notes.txt"}},
  };
  for (const Row& row : rows) {
    for (const Folder kind : row.folders) {
      SCOPED_TRACE(std::string(row.name) + (kind == Folder::Sticky ? ", sticky folder" : ", the other user's folder"));
      const fs::path work = makeFolder(kind);
      fs::path file = work / "notes.txt";
      if (std::string(row.name).find("folder on the way") != std::string::npos) {
        fs::create_directory(work / "sub");
        fs::rename(work / "notes.txt", work / "sub" / "notes.txt");
        writeFile(vault_ / "notes.txt", "ROOT-ONLY NOTES!", 0600);
        file = work / "sub" / "notes.txt";
      }
      platform::BinaryFile held = platform::openForEditing(dosOf(file));
      if (row.actAsRoot) {
        row.act(work, vault_);
      } else {
        ASSERT_TRUE(asOther([&] { row.act(work, vault_); })) << "the other user's step";
      }
      const int result = row.command(held, work);
      if (!(row.kernelMayRefuse && kind == Folder::Sticky && result == platform::kPermissionDenied)) {
        EXPECT_EQ(result, row.expected);
      }
      EXPECT_EQ(readFile(vault_ / "secret"), "ROOT-ONLY SECRET");
      EXPECT_EQ(fs::status(vault_ / "secret").permissions(), fs::perms(0600));
      EXPECT_FALSE(fs::exists(vault_ / "made")) << "nothing made through the link";
      if (fs::exists(vault_ / "notes.txt")) {
        EXPECT_EQ(readFile(vault_ / "notes.txt"), "ROOT-ONLY NOTES!");
      }
      row.check(work);
      EXPECT_EQ(names(work), row.namesAfter);
      held = platform::BinaryFile();
      fs::remove_all(work);
      fs::remove(vault_ / "notes.txt");
    }
  }
}

// The file's own user replaces it with one they may only read (a read-only file renamed over
// it): the editor follows it for viewing, and a save then reports 70 and writes nothing.
TEST(HeldFileReplacement, AReadOnlyReplacementIsFollowedForViewing) {
  const kestrel_test::TempDir dir("kestrel-held");
  fs::permissions(dir.path(), fs::perms(0777));
  const int result = kestrel_test::inChild([&] {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0)) return 2;
    writeFile(dir.path() / "notes.txt", "first", 0644);
    platform::BinaryFile held = platform::openForEditing(dosOf(dir.path() / "notes.txt"));
    writeFile(dir.path() / "notes.new", "second", 0444);
    fs::rename(dir.path() / "notes.new", dir.path() / "notes.txt");
    EXPECT_EQ(platform::followName(held), platform::NameLeads::toAnotherFile);
    EXPECT_TRUE(held.readOnly());
    uint8_t page[5] = {};
    EXPECT_EQ(held.readAt(1, page), 5u);
    try {
      held.writeAt(1, std::span<const uint8_t>(page, 1));
      ADD_FAILURE() << "wrote into a file it may only read";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kPermissionDenied);
    }
    return kestrel_test::childResult();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(dir.path() / "notes.txt"), "second");
}

// A name that leads to no file, through a link another user put in the folder, is not made by
// Edit File nor by Tailwipe (a plain missing name still is).
TEST_F(OtherUserInTheFolder, NothingIsCreatedThroughTheirDanglingLink) {
  for (const Folder kind : {Folder::OwnedByOther, Folder::Sticky}) {
    SCOPED_TRACE(kind == Folder::Sticky ? "sticky folder" : "the other user's folder");
    const fs::path work = makeFolder(kind);
    ASSERT_TRUE(asOther([&] {
      fs::create_symlink(vault_ / "made", work / "EDIT.BIN");
      fs::create_symlink(vault_ / "made", work / "WIPE.TXT");
    }));
    try {
      platform::openForEditing(dosOf(work / "EDIT.BIN"));
      ADD_FAILURE() << "Edit File opened a link to no file";
    } catch (const platform::RunError& e) {
      // protected_symlinks may refuse to follow the other user's link in a sticky folder first.
      EXPECT_TRUE(e.number() == platform::kPathFileAccessError || e.number() == platform::kPermissionDenied)
          << e.number();
    }
    kestrel_test::ProcessOptions options;
    options.cwd = work;
    const auto wipe = kestrel_test::runProcess(kestrel_test::programBesideTest("tailwipe"), {"WIPE.TXT"}, options);
    EXPECT_NE(wipe.exitStatus, 0) << wipe.output;
    const auto plain = kestrel_test::runProcess(kestrel_test::programBesideTest("tailwipe"), {"NEW.TXT"}, options);
    EXPECT_EQ(plain.exitStatus, 0) << plain.output;
    EXPECT_FALSE(fs::exists(vault_ / "made"));
    EXPECT_EQ(names(work), (std::vector<std::string>{"EDIT.BIN", "NEW.TXT", "WIPE.TXT", "notes.txt"}));
    fs::remove_all(work);
  }
}

}  // namespace
}  // namespace hexcraft
