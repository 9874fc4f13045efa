// libFuzzer target: the listing step as the archive viewer takes it. The input is written to a
// file and listed through ArchiveFindFirst, the entry services and ArchiveFindNext up to the
// end, then ArchiveClose: recognition by content, every reader, and the listing's own storage
// and budget.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos_path.h"
#include "kestrun.h"

namespace {

// One scratch file for the whole run, rewritten for each input.
const std::string& scratchPath() {
  static const std::string path = [] {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/kestrel-fuzz-listing-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) ::abort();
    return dir + "/input.arc";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string& path = scratchPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) ::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote <= 0) ::abort();
    done += static_cast<std::size_t>(wrote);
  }
  ::close(fd);

  static const std::string dosPath = platform::dosPathOf(path);
  volatile std::size_t checksum = 0;
  int16_t status = 1;
  kestrun::ArchiveFindFirst(dosPath, "*.*", status);
  while (status == 0) {
    std::string text;
    int16_t length = 0, month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    uint32_t crc = 0;
    int64_t uncompressed = 0, compressed = 0;
    kestrun::ArchiveEntryName(text, length);
    kestrun::ArchiveEntryDate(month, day, year);
    kestrun::ArchiveEntryTime(hour, minute, second);
    kestrun::ArchiveEntryCrc(crc);
    kestrun::ArchiveEntrySizes(uncompressed, compressed);
    std::size_t sum = text.size() + static_cast<std::size_t>(length);
    for (const char c : text) sum += static_cast<unsigned char>(c);
    sum += static_cast<std::size_t>(month + day + year + hour + minute + second);
    sum += crc + static_cast<std::size_t>(uncompressed) + static_cast<std::size_t>(compressed);
    checksum = checksum + sum;
    kestrun::ArchiveFindNext(status);
  }
  kestrun::ArchiveClose();
  return 0;
}
