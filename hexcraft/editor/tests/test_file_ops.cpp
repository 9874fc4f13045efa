// Save As's copy and Change Size's helpers over real files: what the copy holds, and that no
// failure damages the edited file or an existing target, or leaves a half-built copy behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "binary_file.h"
#include "file_ops.h"
#include "run_error.h"
#include "temp_dir.h"

namespace hexcraft {
namespace {

// Calls the copy and size helpers directly on real files, with no editor around them. The copy
// tests go through saveAs(), which turns a thrown RunError into its number, and then look at the
// file contents, the directory listing and the status texts gathered on the way. Saves that need
// fewer rights or a lower file limit run in a forked child, and their error number travels back as
// its exit code. The typed sizes and the page position after a cut are checked from tables of
// values.
std::string pattern(std::size_t size, char seed = 'a') {
  std::string bytes(size, '\0');
  // The period of 23 shares no factor with a power of two, so a block copied to a place that is
  // off by such a distance does not match by chance.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 23));
  return bytes;
}

class SaveCopyTest : public testing_support::TempDirTest {
 protected:
  // Saves SRC.BIN as `target` with `page` at `pageStart`; the error number, 0 on success.
  int saveAs(const std::string& target, const std::string& page = "", int64_t pageStart = 1) {
    platform::BinaryFile source("SRC.BIN");
    std::vector<uint8_t> bytes(page.begin(), page.end());
    try {
      // The source's full length is passed as the length of the copy. Each status text is stored
      // as a string of its own, since a string_view may not outlive the call.
      saveCopyAs(source, target, bytes, pageStart, source.length(), [this](std::string_view t) { status_.emplace_back(t); });
    } catch (const platform::RunError& e) {
      return e.number();
    }
    return 0;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) all.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before tests compare them with a
    // fixed list.
    std::sort(all.begin(), all.end());
    return all;
  }
  std::vector<std::string> status_;
};

TEST_F(SaveCopyTest, CopiesTheFileWithThePageOverIt) {
  // Three full pieces and a short one, with a run of zero bytes that spans whole pieces.
  std::string original = pattern(100000);
  // Offsets 10000 to 79999 become zero.
  original.replace(10000, 70000, std::string(70000, '\0'));
  makeFile("SRC.BIN", original);
  // Page positions count from 1, so 64001 is offset 64000 in the expected string. The page
  // therefore lands inside the run of zeros and must be written even if zeros are treated
  // specially.
  ASSERT_EQ(saveAs("NEW.BIN", std::string(240, 'X'), 64001), 0);
  std::string expected = original;
  expected.replace(64000, 240, std::string(240, 'X'));
  EXPECT_EQ(readFile(host("NEW.BIN")), expected);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  EXPECT_EQ(status_, std::vector<std::string>{"Building New File..."});
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.BIN", "SRC.BIN"}));
}

TEST_F(SaveCopyTest, ThePageNeverMakesTheCopyLonger) {
  makeFile("SRC.BIN", "0123456789");
  // From byte 6 of a 10-byte file there is room for 10 - 6 + 1 = 5 bytes; the other 235 of the
  // page are dropped.
  ASSERT_EQ(saveAs("NEW.BIN", std::string(240, 'X'), 6), 0);
  EXPECT_EQ(readFile(host("NEW.BIN")), "01234XXXXX");
}

TEST_F(SaveCopyTest, AnEmptyFileGivesAnEmptyCopy) {
  makeFile("SRC.BIN", "");
  ASSERT_EQ(saveAs("NEW.BIN", std::string(240, 'X'), 1), 0);
  EXPECT_TRUE(std::filesystem::exists(host("NEW.BIN")));
  EXPECT_EQ(readFile(host("NEW.BIN")), "");
}

TEST_F(SaveCopyTest, AnExistingLongerTargetGetsExactlyTheFilesLength) {
  makeFile("SRC.BIN", "short");
  makeFile("OLD.BIN", pattern(50000));
  // Mode 0640 differs from the 0644 that a new file usually gets, so a target rebuilt without its
  // old permissions is noticed.
  std::filesystem::permissions(host("OLD.BIN"), std::filesystem::perms(0640));
  // The small letters must find the existing OLD.BIN, and none of its 50000 bytes may remain after
  // the 5 new ones.
  ASSERT_EQ(saveAs("old.bin"), 0);
  EXPECT_EQ(readFile(host("OLD.BIN")), "short");
  EXPECT_EQ(std::filesystem::status(host("OLD.BIN")).permissions(), std::filesystem::perms(0640));
}

TEST_F(SaveCopyTest, TheFileItselfUnderAnotherSpellingIsRefused) {
  makeFile("SRC.BIN", "original");
  std::filesystem::create_directory(host("SUB"));
  // The page is as long as the file, 8 bytes, so a write before the refusal would change all of
  // it.
  EXPECT_EQ(saveAs(".\\SUB\\..\\src.bin", "CHANGED!"), platform::kFileAlreadyOpen);
  EXPECT_EQ(readFile(host("SRC.BIN")), "original");
}

TEST_F(SaveCopyTest, TargetsThatCannotBeOpenedStopBeforeAnythingIsWritten) {
  makeFile("SRC.BIN", "data");
  std::filesystem::create_directory(host("ADIR"));
  EXPECT_EQ(saveAs("NOSUCH\\NEW.BIN"), platform::kPathNotFound);
  EXPECT_EQ(saveAs("ADIR"), platform::kPathFileAccessError);
  // The status text belongs to the copying, so its absence shows that both targets were refused
  // before that began.
  EXPECT_TRUE(status_.empty());
  EXPECT_EQ(names(), (std::vector<std::string>{"ADIR", "SRC.BIN"}));
  EXPECT_TRUE(std::filesystem::is_empty(host("ADIR")));
}

// Runs `body` in a child process and returns its exit code; the child may lower its limits.
template <typename Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  // _exit ends the child without running exit handlers or flushing buffers inherited from the
  // parent, which would otherwise do their work twice.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit code holds only 8 bits, so a body must return less than 256. 200 stands for a child
  // that ended by a signal, and the bodies return 100 when their setup fails.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(SaveCopyTest, AReadOnlyTargetIsReportedAndKept) {
  makeFile("SRC.BIN", "data");
  makeFile("RO.BIN", "keep me");
  std::filesystem::permissions(host("RO.BIN"), std::filesystem::perms(0444));
  // The directory and the source are opened to everyone, so the other user can be refused only
  // because of the target's own mode.
  std::filesystem::permissions(dir_, std::filesystem::perms(0777));
  std::filesystem::permissions(host("SRC.BIN"), std::filesystem::perms(0666));
  // Root may write any file, so the save runs as a user without those rights.
  const int result = inChild([&] {
    // The change of user cannot be undone, which is why it happens in the child. Without root
    // rights the save simply runs as the current user.
    if (::geteuid() == 0 && ::setuid(65534) != 0) return 100;
    return saveAs("RO.BIN");
  });
  EXPECT_EQ(result, platform::kPermissionDenied);
  EXPECT_EQ(readFile(host("RO.BIN")), "keep me");
  EXPECT_EQ(names(), (std::vector<std::string>{"RO.BIN", "SRC.BIN"}));
}

// A disk that fills half-way: the child may write no file past 100,000 bytes.
class DiskFullTest : public SaveCopyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiskFullTest, AFailedCopyLeavesNoTargetAndNoOldTargetDamaged) {
  const bool targetExists = GetParam();
  // Three times the limit, so the copy fails after part of it has been written.
  const std::string original = pattern(300000);
  makeFile("SRC.BIN", original);
  if (targetExists) makeFile("DEST.BIN", "the old target");
  const int result = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child,
    // and the save can report it.
    const rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    return saveAs("DEST.BIN", "page", 1);
  });
  EXPECT_EQ(result, platform::kDiskFull);
  EXPECT_EQ(readFile(host("SRC.BIN")), original);
  if (targetExists) {
    EXPECT_EQ(readFile(host("DEST.BIN")), "the old target");
    // A partly built copy under a temporary name would add an entry here.
    EXPECT_EQ(names(), (std::vector<std::string>{"DEST.BIN", "SRC.BIN"}));
  } else {
    EXPECT_EQ(names(), (std::vector<std::string>{"SRC.BIN"}));
  }
}
INSTANTIATE_TEST_SUITE_P(Target, DiskFullTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Existing" : "New"; });

struct SizeAnswer {
  const char* typed;
  int64_t size;
};
class SizeAnswerTest : public ::testing::TestWithParam<SizeAnswer> {};
TEST_P(SizeAnswerTest, ReadsTheTypedNumberRounded) { EXPECT_EQ(readSizeAnswer(GetParam().typed), GetParam().size); }
// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Text after a number is ignored,
// text without one counts as 0, and a negative size is returned as it is, so the caller has to
// deal with it.
INSTANTIATE_TEST_SUITE_P(Answers, SizeAnswerTest,
                         ::testing::Values(SizeAnswer{"150", 150}, SizeAnswer{"  1e3", 1000}, SizeAnswer{"2.5", 2},
                                           SizeAnswer{"3.5", 4}, SizeAnswer{"-5", -5}, SizeAnswer{"abc", 0},
                                           SizeAnswer{"", 0}, SizeAnswer{"&H10", 16}, SizeAnswer{"12 bytes", 12},
                                           SizeAnswer{"3000000000", 3000000000},
                                           SizeAnswer{"9000000000000000000", 9000000000000000000}));

TEST(SizeAnswerLimits, ANumberNoFileCanHoldIsAnOverflow) {
  // 9223372036854775808 is 2^63, one more than the largest int64_t.
  for (const char* typed : {"1e30", "-1e30", "9223372036854775808"}) {
    try {
      readSizeAnswer(typed);
      // Reached only when nothing was thrown; the loop then goes on to the next number.
      ADD_FAILURE() << typed;
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), platform::kOverflow) << typed;
    }
  }
}

// Rows and columns count from 0 with 16 bytes to a row, so the cursor is on byte pageStart + row *
// 16 + col: 961 + 14 * 16 + 15 = 1200 in the first case.
struct CutCase {
  int64_t pageStart;
  int row, col;
  int64_t newSize;
  PageAfterCut expected;
};
class PageAfterCutTest : public ::testing::TestWithParam<CutCase> {};
TEST_P(PageAfterCutTest, MovesThePageAndCursorInsideTheFile) {
  const CutCase& c = GetParam();
  const PageAfterCut got = pageAfterCut(c.pageStart, c.row, c.col, c.newSize);
  EXPECT_EQ(got.pageStart, c.expected.pageStart);
  EXPECT_EQ(got.cursorRow, c.expected.cursorRow);
  EXPECT_EQ(got.cursorCol, c.expected.cursorCol);
}
// A page that starts past the new end moves to newSize - 240, but not below 1, and the cursor goes
// to the top left if its byte is then past the end. The last case gives 2900000000 - 240 =
// 2899999760, beyond a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cuts, PageAfterCutTest,
    ::testing::Values(CutCase{961, 14, 15, 500, {260, 14, 15}},   // 260 + 239 = 499: the cursor stays
                      CutCase{961, 14, 15, 240, {1, 14, 15}},     // 240 - 240 is below 1
                      CutCase{500, 10, 3, 100, {1, 0, 0}},        // byte 164 is past 100
                      CutCase{1, 0, 5, 5, {1, 0, 0}},             // byte 6 is past 5
                      CutCase{1, 0, 4, 5, {1, 0, 4}},             // byte 5 is the last
                      CutCase{100, 2, 0, 5000, {100, 2, 0}},      // the page lies inside
                      CutCase{3000000001, 1, 1, 2900000000, {2899999760, 1, 1}}));

}  // namespace
}  // namespace hexcraft
