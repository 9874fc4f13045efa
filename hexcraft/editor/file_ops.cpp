#include "file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "basic_text.h"
#include "dos_path.h"
#include "run_error.h"

namespace hexcraft {

namespace {

std::string parentOf(const std::string& hostPath) {
  const auto slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// A new, empty file in `directory` that no other name refers to, created with the usual
// permissions (the umask applies); its host path.
std::string createScratchFile(const std::string& directory) {
  const std::string base = directory == "/" ? "" : directory;
  for (unsigned attempt = 0;; ++attempt) {
    const std::string path =
        base + "/HXC" + std::to_string(::getpid() % 100000) + "_" + std::to_string(attempt) + ".TMP";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST || attempt > 1000) platform::throwPathErrno(errno, path);
  }
}

// Asks the host to put the file's data on the disk before the file takes its new name, so the
// name never stands for a copy that was not fully written.
void syncToDisk(const std::string& hostPath) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) platform::throwPathErrno(errno, hostPath);
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0 && error != EINVAL) platform::throwErrno(error);
}

bool allZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Removes the scratch file (and the target when the copy created it) unless dismissed.
class CopyCleanup {
 public:
  void scratch(std::string path) { scratch_ = std::move(path); }
  void createdTarget(std::string path) { target_ = std::move(path); }
  void dismiss() { scratch_.clear(), target_.clear(); }
  CopyCleanup() = default;
  CopyCleanup(const CopyCleanup&) = delete;
  CopyCleanup& operator=(const CopyCleanup&) = delete;
  ~CopyCleanup() {
    if (!scratch_.empty()) ::unlink(scratch_.c_str());
    if (!target_.empty()) ::unlink(target_.c_str());
  }

 private:
  std::string scratch_;
  std::string target_;
};

}  // namespace

std::size_t pageBytesInFile(int64_t fileSize, int64_t pageStart, std::size_t pageLength) {
  const int64_t inFile = fileSize - pageStart + 1;
  if (inFile <= 0) return 0;
  return std::min(pageLength, static_cast<std::size_t>(inFile));
}

void saveCopyAs(platform::BinaryFile& source, const std::string& target, std::span<const uint8_t> page,
                int64_t pageStart, int64_t fileSize, const std::function<void(std::string_view)>& status) {
  const std::string targetHost = platform::hostPathOf(target);
  struct stat sourceStat {};
  struct stat targetStat {};
  const bool targetExisted = ::stat(targetHost.c_str(), &targetStat) == 0;
  if (targetExisted && ::stat(source.hostPath().c_str(), &sourceStat) == 0 &&
      sourceStat.st_dev == targetStat.st_dev && sourceStat.st_ino == targetStat.st_ino)
    throw platform::RunError(platform::kFileAlreadyOpen);

  CopyCleanup cleanup;
  {
    // Opening the target first gives its errors (read-only, a directory, a missing directory)
    // before anything is written; an existing target is not changed by it.
    platform::BinaryFile probe(target);
    if (!targetExisted) cleanup.createdTarget(probe.hostPath());
    probe.close();
  }
  status("Building New File...");

  const std::string scratchPath = createScratchFile(parentOf(targetHost));
  cleanup.scratch(scratchPath);
  if (targetExisted) ::chmod(scratchPath.c_str(), targetStat.st_mode & 07777);
  platform::BinaryFile copy(scratchPath);

  const int64_t length = source.length();
  std::vector<uint8_t> chunk(kFileChunkBytes);
  for (int64_t at = 1; at <= length;) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(length - at + 1, kFileChunkBytes));
    const std::size_t got = source.readAt(at, std::span(chunk.data(), want));
    if (got == 0) break;  // the file got shorter while it was copied
    const std::span<const uint8_t> piece(chunk.data(), got);
    // The copy starts empty, so runs of zero bytes may stay holes that the final length fills.
    if (!allZero(piece)) copy.writeAt(at, piece);
    at += static_cast<int64_t>(got);
  }
  copy.writeAt(pageStart, page.first(std::min(page.size(), pageBytesInFile(fileSize, pageStart, page.size()))));
  copy.setLength(length);
  copy.close();
  syncToDisk(scratchPath);

  if (::rename(scratchPath.c_str(), targetHost.c_str()) != 0) platform::throwPathErrno(errno, targetHost);
  cleanup.dismiss();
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
