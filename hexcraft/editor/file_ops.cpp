#include "file_ops.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "basic_text.h"
#include "run_error.h"
#include "save_target.h"

namespace hexcraft {

namespace {

// The typed bytes of the page that lie in the file (of `fileSize` bytes as the page was shown),
// as patches over a copy.
std::vector<platform::BytePatch> typedPatches(std::span<const uint8_t> page, const TypedBytes& typed, int64_t pageStart,
                                              int64_t fileSize) {
  const std::span<const uint8_t> shown =
      page.first(std::min(page.size(), pageBytesInFile(fileSize, pageStart, page.size())));
  std::vector<platform::BytePatch> patches;
  for (const ByteRun& run : typedRuns(typed, shown.size()))
    patches.push_back({pageStart - 1 + static_cast<int64_t>(run.offset), shown.subspan(run.offset, run.length)});
  return patches;
}

}  // namespace

std::size_t pageBytesInFile(int64_t fileSize, int64_t pageStart, std::size_t pageLength) {
  const int64_t inFile = fileSize - pageStart + 1;
  if (inFile <= 0) return 0;
  return std::min(pageLength, static_cast<std::size_t>(inFile));
}

std::vector<ByteRun> typedRuns(const TypedBytes& typed, std::size_t limit) {
  std::vector<ByteRun> runs;
  const std::size_t end = std::min(limit, typed.size());
  for (std::size_t at = 0; at < end;) {
    if (!typed[at]) {
      ++at;
      continue;
    }
    const std::size_t first = at;
    while (at < end && typed[at]) ++at;
    runs.push_back({first, at - first});
  }
  return runs;
}

platform::BinaryFile saveCopyAs(platform::BinaryFile& source, const std::string& target, std::span<const uint8_t> page,
                                const TypedBytes& typed, int64_t pageStart, int64_t fileSize,
                                const std::function<void(std::string_view)>& status) {
  // The source as it is held, not as its name leads now.
  const struct stat sourceStatus = source.status();
  platform::SaveTarget to = platform::classifyTarget(target, sourceStatus);
  // SIGINT and the others wait from here, so that the cleanup comes before them.
  const platform::HeldEndSignals held;
  const platform::CopyPlan plan = platform::planCopy(source, typedPatches(page, typed, pageStart, fileSize));
  const auto starting = [&] { status("Building New File..."); };
  if (to.kind == platform::SaveTarget::Kind::NewName) {
    // No more for the group and others than the source had (a private file's copy stays private,
    // as cp keeps it); its owner may read and write it, so a read-only file's copy can be edited.
    const mode_t rights = 0600 | (sourceStatus.st_mode & 0066);
    return platform::copyToNewFile(source, plan, to.hostPath, rights, held, starting);
  }
  return platform::copyIntoFile(source, plan, std::move(to.existing), to.hostPath, held, starting);
}

int64_t readSizeAnswer(std::string_view answer) {
  const double value = platform::roundHalfEven(platform::readNumber(answer));
  // 2^63 is the first double past the largest length.
  if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
    throw platform::RunError(platform::kOverflow);
  return static_cast<int64_t>(value);
}

PageAfterCut pageAfterCut(int64_t pageStart, int cursorRow, int cursorCol, int64_t newSize) {
  PageAfterCut after{pageStart, cursorRow, cursorCol};
  if (after.pageStart > newSize) after.pageStart = std::max<int64_t>(newSize - 240, 1);
  if (after.pageStart + 16 * cursorRow + cursorCol > newSize) after.cursorRow = 0, after.cursorCol = 0;
  return after;
}

}  // namespace hexcraft
