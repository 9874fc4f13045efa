// The marker pass on real files: what it writes back, and a file cut by another process while the
// pass runs (the cut is made between two of the pass's own steps, through its file interface).
#include "marker_pass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "binary_file.h"
#include "run_error.h"
#include "temp_dir.h"
#include "wiped.h"

namespace {

using kestrel_test::TempDir;
using tailwipe::kBlockSize;

// The host file seen through the pass's interface, with every write recorded and a step to run
// after a chosen read, as another process would at that moment.
class WatchedFile : public tailwipe::HostPassFile {
 public:
  explicit WatchedFile(platform::BinaryFile& file) : HostPassFile(file) {}
  std::size_t readAt(int64_t position, std::span<uint8_t> buffer) override {
    const std::size_t got = HostPassFile::readAt(position, buffer);
    ++reads;
    if (reads == afterRead && meanwhile) meanwhile();
    return got;
  }
  void writeAt(int64_t position, std::span<const uint8_t> data) override {
    writes.emplace_back(position, static_cast<int64_t>(data.size()));
    HostPassFile::writeAt(position, data);
  }

  int reads = 0;
  int afterRead = 0;
  std::function<void()> meanwhile;
  std::vector<std::pair<int64_t, int64_t>> writes;  // position, size
};

// Bytes without markers, so that each test places its own.
std::string plain(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

struct PassResult {
  std::vector<int64_t> done;  // what blockDone got
  int error = 0;              // the RunError the pass ended with, 0 for none
};

PassResult runPass(tailwipe::PassFile& file, int64_t length) {
  PassResult run;
  try {
    tailwipe::wipeFile(file, length, [&](int64_t done) { run.done.push_back(done); });
  } catch (const platform::RunError& error) {
    run.error = error.number();
  }
  return run;
}

// Batch 1 (blocks 1-4) is written from its first to its last marker in one range, batch 2
// (blocks 5-8) holds none and is not written, batch 3 ends in a marker on the last byte.
TEST(MarkerPass, WritesBackOnlyFromTheFirstToTheLastMarkerOfAChangedBatch) {
  static_assert(tailwipe::kBatchBlocks == 4, "the markers below are placed for batches of 4 blocks");
  TempDir dir;
  std::string bytes = plain(9 * kBlockSize + 100);
  bytes[10] = bytes[20] = '\x1a';       // block 1
  bytes[2 * kBlockSize + 5] = '\x1a';   // block 3; blocks 2 and 4 hold none
  bytes[9 * kBlockSize + 99] = '\x1a';  // the last byte of the short block 10
  const auto path = dir.write("DATA.BIN", bytes);
  platform::BinaryFile file(path.string());
  WatchedFile watched(file);
  const PassResult run = runPass(watched, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(run.error, 0);
  std::vector<int64_t> done;
  for (int64_t block = 1; block <= 9; ++block) done.push_back(block * kBlockSize);
  done.push_back(9 * kBlockSize + 100);
  EXPECT_EQ(run.done, done);
  EXPECT_EQ(watched.writes,
            (std::vector<std::pair<int64_t, int64_t>>{{11, 2 * kBlockSize + 6 - 10}, {9 * kBlockSize + 100, 1}}));
  file.close();
  EXPECT_TRUE(dir.read("DATA.BIN") == wiped(bytes));
}

// A sparse file past 4 GiB with markers on both sides of the 2 GiB and 4 GiB marks (each the
// edge of a block) and in its last byte: each is written back exactly where it lies, never at a
// position cut to 32 bits.
TEST(MarkerPass, MarkersPastTheTwoAndFourGibibyteMarksAreWrittenWhereTheyLie) {
  constexpr int64_t kTwoGiB = int64_t{1} << 31, kFourGiB = int64_t{1} << 32;
  const int64_t length = kFourGiB + kBlockSize + 100;
  TempDir dir;
  const auto path = dir.write("SPARSE.BIN", "");
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(length));
  const std::vector<int64_t> markers = {kTwoGiB, kTwoGiB + 1, kFourGiB, kFourGiB + 1, length};  // 1-based
  {
    platform::BinaryFile file(path.string());
    for (const int64_t at : markers)
      file.writeAt(at, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("\x1a"), 1));
    WatchedFile watched(file);
    EXPECT_EQ(runPass(watched, length).error, 0);
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (const int64_t at : markers) expected.emplace_back(at, 1);
    EXPECT_EQ(watched.writes, expected);
    for (const int64_t at : markers) {
      std::array<uint8_t, 1> byte{};
      ASSERT_EQ(file.readAt(at, byte), 1u);
      EXPECT_EQ(byte[0], ' ') << "at " << at;
    }
    std::array<uint8_t, 16> first{};
    ASSERT_EQ(file.readAt(1, first), first.size());
    EXPECT_EQ(first, (std::array<uint8_t, 16>{})) << "a position was cut to 32 bits";
  }
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(length));
}

struct Cut {
  const char* label;
  bool sparse;    // data only in blocks 1, 2 and 5 (of 6), holes between
  int afterRead;  // the read after which the file is cut
  int64_t newLength;
  std::size_t blocksDone;  // blocks the pass reports before it stops
};

void PrintTo(const Cut& c, std::ostream* out) { *out << c.label; }

class MarkerPassCut : public ::testing::TestWithParam<Cut> {};

// The file is cut after the pass has read a batch (blocks 1-4, then 5-6): the blocks still wholly
// inside the file are done, then the pass stops with 62 and writes nothing at or past the new end,
// so the file keeps the length it was cut to.
TEST_P(MarkerPassCut, StopsWithInputPastEndAndNeverWritesPastTheEnd) {
  const Cut& c = GetParam();
  TempDir dir;
  const int64_t length = 6 * kBlockSize;
  std::string bytes = c.sparse ? std::string(static_cast<std::size_t>(length), '\0') : plain(length);
  const auto path = dir.write("DATA.BIN", "");
  platform::BinaryFile file(path.string());
  file.setLength(length);
  const auto put = [&](int64_t from, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto at = static_cast<std::size_t>(from) + i;
      if (bytes[at] == '\0') bytes[at] = static_cast<char>('a' + at % 26);
      if (at % 1000 == 7) bytes[at] = '\x1a';
    }
    file.writeAt(from + 1, std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + from, size));
  };
  if (c.sparse) {
    for (int64_t block : {0, 1, 4}) put(block * kBlockSize, static_cast<std::size_t>(kBlockSize));
  } else {
    put(0, bytes.size());
  }
  WatchedFile watched(file);
  watched.afterRead = c.afterRead;
  watched.meanwhile = [&] { std::filesystem::resize_file(path, static_cast<uintmax_t>(c.newLength)); };

  const PassResult run = runPass(watched, length);
  EXPECT_EQ(run.error, 62);
  EXPECT_EQ(run.done.size(), c.blocksDone);
  for (const auto& [position, size] : watched.writes) {
    EXPECT_LE(position + size - 1, c.newLength) << "a write reached past the new end, at " << position;
  }
  file.close();
  const std::string after = dir.read("DATA.BIN");
  ASSERT_EQ(static_cast<int64_t>(after.size()), c.newLength) << "the file grew again";
  const auto doneBytes = static_cast<std::size_t>(c.blocksDone * kBlockSize);
  EXPECT_TRUE(after.substr(0, doneBytes) == wiped(bytes.substr(0, doneBytes)));
  EXPECT_TRUE(after.substr(doneBytes) == bytes.substr(doneBytes, after.size() - doneBytes))
      << "bytes not reached were changed";
}

INSTANTIATE_TEST_SUITE_P(Cuts, MarkerPassCut,
                         ::testing::Values(
                             // Inside block 3 of the batch just read: blocks 1 and 2 are done.
                             Cut{"InsideTheBatchJustRead", false, 1, 2 * kBlockSize + 500, 2},
                             // To the start of block 3: the same, nothing of block 3 is left.
                             Cut{"ToTheStartOfABlockOfTheBatch", false, 1, 2 * kBlockSize, 2},
                             // Past the batch just read: it is done, the next read comes back short.
                             Cut{"PastTheBatchJustRead", false, 1, 4 * kBlockSize + 500, 4},
                             // In a sparse file, into the holes that the pass passes without reading.
                             Cut{"IntoTheHolesAhead", true, 1, 3 * kBlockSize, 3}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
