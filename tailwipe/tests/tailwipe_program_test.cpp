// Runs the real tailwipe on files in a temporary folder and compares its whole output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "immutable_file.h"
#include "process.h"
#include "temp_dir.h"
#include "wiped.h"

namespace {

using kestrel_test::ProcessOptions;
using kestrel_test::ProcessResult;
using kestrel_test::TempDir;

const std::string kBanner =
    "Tailwipe v1.20 (Kestrel)               November 1, 1994\n"
    "Copyright (C) 1994 Kestrel Software.  All rights reserved.\n"
    "\n";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The bar as the terminal gets it on a UTF-8 locale: the empty row, then a redraw after the first
// block and after each block that changes the count of filled cells (never the same cells again).
std::string bar(const std::vector<int>& cellsAfterEachBlock) {
  std::string out = "\r" + repeat("\u2592", 50);
  int shown = -1;
  for (int cells : cellsAfterEachBlock) {
    if (cells != shown) out += "\r" + repeat("\u2593", cells);
    shown = cells;
  }
  return out;
}

ProcessResult runTailwipe(const TempDir& dir, const std::vector<std::string>& args, ProcessOptions options = {}) {
  options.cwd = dir.path();
  return kestrel_test::runProcess(kestrel_test::programBesideTest("tailwipe"), args, options);
}

// Bytes 0..255 over and over, so every block holds markers and every other value.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  return bytes;
}

struct SizeCase {
  std::size_t size;
  std::vector<int> cells;
};

class TailwipeSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TailwipeSizes, WipesEveryMarkerAndDrawsTheBarAsItsCellsChange) {
  const SizeCase& c = GetParam();
  TempDir dir;
  std::string bytes = patterned(c.size);
  // Markers on the first and last byte and on both sides of the first block boundary.
  bytes.front() = '\x1a';
  bytes.back() = '\x1a';
  if (c.size > 16384) bytes[16383] = bytes[16384] = '\x1a';
  dir.write("DATA.BIN", bytes);

  const ProcessResult r = runTailwipe(dir, {"data.bin"});
  EXPECT_EQ(r.output, kBanner + "Filtering DATA.BIN...\n" + bar(c.cells) + "\nCompleted...\n");
  EXPECT_EQ(r.exitStatus, 0);
  const std::string after = dir.read("DATA.BIN");
  EXPECT_EQ(after.size(), c.size);
  EXPECT_TRUE(after == wiped(bytes)) << "file content differs from the expected filtered bytes";
}

INSTANTIATE_TEST_SUITE_P(Blocks, TailwipeSizes,
                         ::testing::Values(SizeCase{40000, {20, 41, 50}},  // 16384 + 16384 + 7232
                                           SizeCase{16385, {50, 50}},      // 16384 + 1
                                           SizeCase{16384, {50}},          // one full block
                                           SizeCase{1, {50}}),             // a lone marker byte
                         [](const auto& param) { return "Bytes" + std::to_string(param.param.size); });

// A sparse file keeps its holes: only the data around markers is written. The bar still counts
// every byte, block by block, and is drawn only when its cells change.
TEST(Tailwipe, SparseFileKeepsItsAllocation) {
  TempDir dir;
  constexpr std::size_t kBlock = 16384;
  const std::size_t size = 512 * kBlock + 100;
  std::string bytes(size, '\0');
  const auto path = dir.write("SPARSE.BIN", "");
  std::filesystem::resize_file(path, size);
  const auto put = [&](std::size_t at, const std::string& data) {
    bytes.replace(at, data.size(), data);
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)
        .seekp(static_cast<std::streamoff>(at))
        .write(data.data(), static_cast<std::streamsize>(data.size()));
  };
  put(0, "\x1a" + std::string(4094, 'a') + "\x1a");  // the first 4 KiB
  // Block 2 holds two runs of data with a hole between them, each with a marker.
  put(kBlock, "\x1a" + std::string(4095, 'b'));
  put(2 * kBlock - 4096, std::string(4095, 'c') + "\x1a");
  // Data across a block boundary, markers on both sides of it.
  put(100 * kBlock - 4096, std::string(4095, 'd') + "\x1a\x1a" + std::string(4095, 'e'));
  put(size - 100, std::string(99, 'f') + "\x1a");  // the last byte
  // The file system settles a file's allocation when it writes the file out (ext4 adds a block for
  // the extent tree of these five runs then): both counts are taken of the file as on disk.
  const auto allocated = [&path](struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return synced && ::stat(path.c_str(), &st) == 0;
  };
  struct stat before {};
  ASSERT_TRUE(allocated(before));
  if (static_cast<std::size_t>(before.st_blocks) * 512 >= size) GTEST_SKIP() << "the file system keeps no holes";

  const ProcessResult r = runTailwipe(dir, {"SPARSE.BIN"});
  std::vector<int> cells;
  for (std::size_t done = kBlock; done < size + kBlock; done += kBlock) {
    cells.push_back(static_cast<int>(std::nearbyint(50.0 * static_cast<double>(std::min(done, size)) / size)));
  }
  EXPECT_TRUE(r.output == kBanner + "Filtering SPARSE.BIN...\n" + bar(cells) + "\nCompleted...\n")
      << r.output.substr(0, 400);
  EXPECT_EQ(r.exitStatus, 0);
  struct stat after {};
  ASSERT_TRUE(allocated(after));
  EXPECT_EQ(after.st_blocks, before.st_blocks) << "allocated 512-byte blocks before and after";
  EXPECT_TRUE(dir.read("SPARSE.BIN") == wiped(bytes)) << "file content differs from the expected filtered bytes";
}

TEST(Tailwipe, TextEndingInOneMarkerEndsInABlankAndKeepsItsLength) {
  TempDir dir;
  dir.write("README.TXT", "line one\r\nline two\r\n\x1a");
  const ProcessResult r = runTailwipe(dir, {"README.TXT"});
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_EQ(dir.read("README.TXT"), "line one\r\nline two\r\n ");
}

TEST(Tailwipe, EmptyCommandLineGivesBannerAndUsageOnly) {
  TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
    const ProcessResult r = runTailwipe(dir, args);
    EXPECT_EQ(r.output, kBanner + "usage: TAILWIPE.EXE <filename to filter>\n");
    EXPECT_EQ(r.exitStatus, 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// An argument that starts with "-" and names no file is an option Tailwipe does not have: the
// banner and the usage line, status 2, and nothing created. A file of that name is filtered as
// any other, and "./-x" is always a name.
struct OptionCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> filesAfter;  // besides "-x", which holds "\x1a" before the run
};

class TailwipeOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(TailwipeOptions, AnUnknownOptionCreatesNothing) {
  const OptionCase& c = GetParam();
  TempDir dir;
  dir.write("-x", "\x1a");
  const ProcessResult r = runTailwipe(dir, c.args);
  EXPECT_EQ(r.exitStatus, c.status) << r.output;
  if (c.status == 2) {
    EXPECT_EQ(r.output, kBanner + "usage: TAILWIPE.EXE <filename to filter>\n");
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename() != "-x") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, c.filesAfter);
  const bool filtersX = c.status == 0 && c.filesAfter.empty();
  EXPECT_EQ(dir.read("-x"), filtersX ? " " : "\x1a");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, TailwipeOptions,
                         ::testing::Values(OptionCase{"ShortHelp", {"-h"}, 2, {}},
                                           OptionCase{"ShortVersion", {"-V"}, 2, {}},
                                           OptionCase{"HelpWithOneDash", {"-help"}, 2, {}},
                                           OptionCase{"DoubleDash", {"--"}, 2, {}},
                                           OptionCase{"HelpBeforeAName", {"--help", "notes.txt"}, 2, {}},
                                           OptionCase{"OptionAfterAName", {"notes.txt", "-v"}, 2, {}},
                                           OptionCase{"ExistingDashFile", {"-x"}, 0, {}},
                                           OptionCase{"ExistingDashFileInAnotherCase", {"-X"}, 0, {}},
                                           OptionCase{"DotSlashNamesAFile", {"./-y"}, 0, {"-y"}},
                                           // no DOS form, a DOS form no path may hold, one through a missing folder
                                           OptionCase{"OptionWithoutADosForm", {"-\u4e2d"}, 2, {}},
                                           OptionCase{"OptionWithAControlByte", {"-\x01"}, 2, {}},
                                           OptionCase{"OptionThroughAMissingFolder", {"-d/x"}, 2, {}}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(Tailwipe, EmptyFileIsReportedWithoutBar) {
  TempDir dir;
  dir.write("EMPTY.TXT", "");
  const ProcessResult r = runTailwipe(dir, {"  empty.txt"});
  EXPECT_EQ(r.output, kBanner + "Filtering EMPTY.TXT...\nFile is empty!\n\nCompleted...\n");
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(Tailwipe, MissingFileIsCreatedEmptyUnderTheTypedName) {
  TempDir dir;
  const ProcessResult r = runTailwipe(dir, {"new.txt"});
  EXPECT_EQ(r.output, kBanner + "Filtering NEW.TXT...\nFile is empty!\n\nCompleted...\n");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "new.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "new.txt"), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NEW.TXT"));
}

TEST(Tailwipe, ExistingFileIsFoundWhateverItsCase) {
  TempDir dir;
  dir.write("notes.txt",
            "a\x1a"
            "b");
  const ProcessResult r = runTailwipe(dir, {"NOTES.TXT"});
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  EXPECT_EQ(dir.read("notes.txt"), "a b");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NOTES.TXT"));
}

TEST(Tailwipe, ArgumentsAreJoinedIntoOneName) {
  TempDir dir;
  dir.write("two words.txt", "\x1a");
  const ProcessResult r = runTailwipe(dir, {"two", "words.txt"});
  EXPECT_EQ(r.output, kBanner + "Filtering TWO WORDS.TXT...\n" + bar({50}) + "\nCompleted...\n");
  EXPECT_EQ(dir.read("two words.txt"), " ");
}

struct OpenFailure {
  const char* label;
  const char* name;
  const char* typed;
  int number;
  const char* text;
};

class TailwipeOpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(TailwipeOpenFailures, EndThroughTheHandlerAndTouchNothing) {
  const OpenFailure& c = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "SUBDIR");
  dir.write("KEEP.TXT", "\x1a");
  const ProcessResult r = runTailwipe(dir, {c.typed});
  EXPECT_EQ(r.output, kBanner + "Filtering " + c.name + "...\nError #" + std::to_string(c.number) +
                          "...  Unrecoverable, exiting...\n(" + c.text + ")\n");
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "SUBDIR"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NODIR"));
  EXPECT_EQ(dir.read("KEEP.TXT"), "\x1a");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "a file was created";
}

INSTANTIATE_TEST_SUITE_P(
    Names, TailwipeOpenFailures,
    ::testing::Values(OpenFailure{"Directory", "SUBDIR", "subdir", 75, "Path/File access error"},
                      OpenFailure{"MissingDirectory", "NODIR\\X.TXT", "nodir\\x.txt", 76, "Path not found"},
                      // Two names (a shell's expansion of *.txt) name no file: no DOS name holds a blank.
                      OpenFailure{"NameWithABlank", "A.TXT B.TXT", "a.txt b.txt", 64, "Bad file name"}),
    [](const auto& param) { return std::string(param.param.label); });

// A pipe nobody writes to and a device are no file of bytes: each is refused with error 54 at
// once (no wait for a writer, no endless read of /dev/zero), and nothing is written to it.
TEST(Tailwipe, APipeOrADeviceIsRefusedAsNoFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "PIPE.TXT").c_str(), 0600), 0);
  for (const char* name : {"PIPE.TXT", "\\DEV\\ZERO", "\\DEV\\NULL"}) {
    SCOPED_TRACE(name);
    const ProcessResult r = runTailwipe(dir, {name});
    EXPECT_EQ(r.output,
              kBanner + "Filtering " + name + "...\nError #54...  Unrecoverable, exiting...\n(Bad file mode)\n");
    EXPECT_EQ(r.exitStatus, 1);
  }
  struct stat pipe {};
  ASSERT_EQ(::stat((dir.path() / "PIPE.TXT").c_str(), &pipe), 0);
  EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
}

// A name holding controls (a shell's expansion can hand over a host name with any byte) is
// echoed with each byte as its character: a carriage return or line feed in it cannot move the
// cursor over what was printed, an escape cannot start a terminal sequence.
TEST(Tailwipe, ControlsInTheNameAreShownAsCharactersNeverSent) {
  TempDir dir;
  const std::pair<const char*, const char*> cases[] = {{"a\tb.txt", "A\u25CBB.TXT"},
                                                       {"a\rb.txt", "A\u266AB.TXT"},
                                                       {"a\nb.txt", "A\u25D9B.TXT"},
                                                       {"a\x1b[2Jb.txt", "A\u2190[2JB.TXT"}};
  for (const auto& [typed, shown] : cases) {
    SCOPED_TRACE(shown);
    const ProcessResult r = runTailwipe(dir, {typed});
    EXPECT_EQ(r.output,
              kBanner + "Filtering " + shown + "...\nError #64...  Unrecoverable, exiting...\n(Bad file name)\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file was created";
}

TEST(Tailwipe, FileThatMayNotBeWrittenIsLeftUnchanged) {
  TempDir dir;
  const auto file = dir.write("LOCKED.TXT", "x\x1a");
  // Root may write a read-only file; an immutable one is refused to root as well.
  std::optional<kestrel_test::ImmutableFile> immutable;
  if (geteuid() == 0) {
    immutable.emplace(file);
    if (!immutable->active()) GTEST_SKIP() << "running as root on a file system without the immutable attribute";
  } else {
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  }
  const ProcessResult r = runTailwipe(dir, {"LOCKED.TXT"});
  EXPECT_EQ(r.output,
            kBanner + "Filtering LOCKED.TXT...\nError #70...  Unrecoverable, exiting...\n(Permission denied)\n");
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_EQ(dir.read("LOCKED.TXT"), "x\x1a");
}

TEST(Tailwipe, WriteFailingHalfWayKeepsTheBlocksNotReached) {
  TempDir dir;
  const std::string markers(40000, '\x1a');
  dir.write("BIG.BIN", markers);
  ProcessOptions options;
  options.fileSizeLimit = 16384;  // the first block may be written back, the second not
  const ProcessResult r = runTailwipe(dir, {"BIG.BIN"}, options);
  EXPECT_EQ(r.output,
            kBanner + "Filtering BIG.BIN...\n" + bar({20}) + "Error #61...  Unrecoverable, exiting...\n(Disk full)\n");
  EXPECT_NE(r.exitStatus, 0);
  EXPECT_EQ(r.signal, 0);
  const std::string after = dir.read("BIG.BIN");
  ASSERT_EQ(after.size(), 40000u);
  EXPECT_TRUE(after == std::string(16384, ' ') + std::string(40000 - 16384, '\x1a'))
      << "only the first block may have changed";
}

}  // namespace
