// The copy machinery on its own: byte ranges, the plan of what a copy writes, the two ways of
// writing it, and the one decision of what a target is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binary_file.h"
#include "byte_ranges.h"
#include "dos_path.h"
#include "exfat_mount.h"
#include "file_copy.h"
#include "run_error.h"
#include "save_target.h"
#include "temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Ranges = std::vector<ByteRange>;

TEST(ByteRanges, JoinCutAndCount) {
  EXPECT_EQ(joined({{10, 20}, {0, 5}, {5, 8}, {15, 30}, {40, 40}}), (Ranges{{0, 8}, {10, 30}}));
  EXPECT_EQ(without({{0, 100}}, {{10, 20}, {50, 60}}), (Ranges{{0, 10}, {20, 50}, {60, 100}}));
  EXPECT_EQ(without({{0, 10}, {20, 30}}, {{5, 25}}), (Ranges{{0, 5}, {25, 30}}));
  EXPECT_EQ(without({{0, 10}}, {{0, 10}}), Ranges{});
  EXPECT_TRUE(overlaps({{10, 20}}, 19, 25));
  EXPECT_FALSE(overlaps({{10, 20}}, 20, 25)) << "the end is not in the range";
  EXPECT_FALSE(overlaps({{10, 20}}, 0, 10));
  EXPECT_EQ(blocksOf({{0, 1}, {4095, 4097}}, 4096), 3) << "a range that straddles a boundary touches two";
}

class FileCopyTest : public kestrel_test::TempDirTest {
 protected:
  std::string host(const std::string& name) const { return (dir_ / name).string(); }
  std::string dos(const std::string& name) const { return dosPathOf(host(name)); }
  static std::string contentOf(const std::string& path) { return kestrel_test::fileContent(path); }
};

// A sparse source: its hole stays a hole in the copy, and the patches go over the copy only as
// far as the source reaches.
TEST_F(FileCopyTest, ANewCopyKeepsHolesAndTakesThePatches) {
  {
    BinaryFile make(dos("SRC.BIN"));
    const std::string head = "head";
    make.writeAt(1, std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()));
    make.writeAt(4 * 1024 * 1024 + 1, std::span(reinterpret_cast<const uint8_t*>(head.data()), head.size()));
  }
  BinaryFile source = BinaryFile::openForReading(dos("SRC.BIN"));
  const int64_t length = source.length();
  const std::string typed = "XY";
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(typed.data()), typed.size());
  const CopyPlan plan = planCopy(source, {{1, bytes}, {length - 1, bytes}, {length + 10, bytes}});
  EXPECT_EQ(plan.length, length);
  ASSERT_FALSE(plan.written.empty());
  EXPECT_LT(plan.written.front().end, 1024 * 1024) << "the hole is not written";
  const HeldEndSignals held;
  bool started = false;
  BinaryFile copy = copyToNewFile(source, plan, host("NEW.BIN"), 0644, held, [&] { started = true; });
  EXPECT_TRUE(started);
  std::string expected = contentOf(host("SRC.BIN"));
  expected.replace(1, 2, "XY");
  expected.back() = 'X';
  EXPECT_TRUE(contentOf(host("NEW.BIN")) == expected);
  struct stat st {};
  ASSERT_EQ(::stat(host("NEW.BIN").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 1024 * 1024) << "the copy keeps the hole";
  EXPECT_EQ(copy.status().st_ino, st.st_ino);
}

TEST_F(FileCopyTest, AnExistingFileIsWrittenInPlace) {
  std::ofstream(dir_ / "SRC.BIN") << "new content";
  std::ofstream(dir_ / "OLD.BIN") << "an old and longer content";
  struct stat before {};
  ASSERT_EQ(::stat(host("OLD.BIN").c_str(), &before), 0);
  BinaryFile source = BinaryFile::openForReading(dos("SRC.BIN"));
  SaveTarget to = classifyTarget(dos("OLD.BIN"), source.status());
  ASSERT_EQ(to.kind, SaveTarget::Kind::ExistingFile);
  const HeldEndSignals held;
  BinaryFile copy = copyIntoFile(source, planCopy(source, {}), std::move(to.existing), to.hostPath, held, [] {});
  EXPECT_EQ(contentOf(host("OLD.BIN")), "new content");
  EXPECT_EQ(copy.status().st_ino, before.st_ino) << "the same file";
}

// On a file system that cannot punch holes (exFAT through FUSE), the old data of an existing
// target where the source has a hole is overwritten with zero bytes instead.
TEST_F(FileCopyTest, WithoutHolePunchingTheOldDataUnderASourceHoleBecomesZeros) {
  const kestrel_test::ExfatMount volume;
  if (!volume.mounted()) GTEST_SKIP() << "no exFAT volume: " << volume.whyNot();
  {
    BinaryFile make(dos("SRC.BIN"));
    const std::string edge = "edge";
    make.writeAt(1, std::span(reinterpret_cast<const uint8_t*>(edge.data()), edge.size()));
    make.writeAt(200001, std::span(reinterpret_cast<const uint8_t*>(edge.data()), edge.size()));
  }
  const std::string target = (volume.path() / "OLD.BIN").string();
  std::ofstream(target, std::ios::binary) << std::string(200004, 'o');
  BinaryFile source = BinaryFile::openForReading(dos("SRC.BIN"));
  SaveTarget to = classifyTarget(dosPathOf(target), source.status());
  ASSERT_EQ(to.kind, SaveTarget::Kind::ExistingFile);
  const HeldEndSignals held;
  copyIntoFile(source, planCopy(source, {}), std::move(to.existing), to.hostPath, held, [] {});
  EXPECT_TRUE(contentOf(target) == contentOf(host("SRC.BIN"))) << "every old byte under the hole is zero";
}

TEST_F(FileCopyTest, ClassifyTargetDecidesOnceWhatATargetIs) {
  std::ofstream(dir_ / "SRC.BIN") << "source";
  std::ofstream(dir_ / "OLD.BIN") << "old";
  fs::create_directory(dir_ / "ADIR");
  fs::create_symlink("NOWHERE.BIN", dir_ / "DANGLE.BIN");
  fs::create_symlink("OLD.BIN", dir_ / "LINK.BIN");
  fs::create_hard_link(dir_ / "SRC.BIN", dir_ / "TWIN.BIN");
  ASSERT_EQ(::mkfifo(host("PIPE").c_str(), 0600), 0);
  const struct stat source = BinaryFile::openForReading(dos("SRC.BIN")).status();
  const struct {
    const char* name;
    int error;  // 0: classified
    SaveTarget::Kind kind;
  } cases[] = {
      {"NEW.BIN", 0, SaveTarget::Kind::NewName},
      {"OLD.BIN", 0, SaveTarget::Kind::ExistingFile},
      {"LINK.BIN", 0, SaveTarget::Kind::ExistingFile},
      {"ADIR", kPathFileAccessError, {}},
      {"DANGLE.BIN", kPathFileAccessError, {}},
      {"TWIN.BIN", kFileAlreadyOpen, {}},
      {"PIPE", kBadFileMode, {}},
      {"NOSUCH\\NEW.BIN", 0, SaveTarget::Kind::NewName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const SaveTarget to = classifyTarget(dos(c.name), source);
      EXPECT_EQ(c.error, 0);
      EXPECT_EQ(to.kind, c.kind);
      EXPECT_EQ(static_cast<bool>(to.existing), c.kind == SaveTarget::Kind::ExistingFile);
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), c.error);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "NOWHERE.BIN")) << "classifying makes nothing";
  EXPECT_EQ(contentOf(host("OLD.BIN")), "old");
}

}  // namespace
}  // namespace platform
