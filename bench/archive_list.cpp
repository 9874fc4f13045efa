// Lists an archive through the kestrun Archive... services, one member a line:
// name, CRC, packed size, size and stamp separated by tabs (the stamp as YYYY-MM-DDTHH:MM:SS).
// With -q only the number of members is printed.
#include <cstdio>
#include <string>

#include "dos_path.h"
#include "kestrun.h"

int main(int argc, char** argv) {
  bool quiet = false;
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "-q") {
    quiet = true;
    first = 2;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: archive_list [-q] archive [mask]\n");
    return 2;
  }
  const std::string path = platform::dosPathOf(argv[first]);
  const std::string mask = argc > first + 1 ? argv[first + 1] : "*.*";
  int16_t status = 0;
  long count = 0;
  kestrun::ArchiveFindFirst(path, mask, status);
  while (status == 0) {
    ++count;
    if (!quiet) {
      std::string name;
      int16_t length = 0, month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
      uint32_t crc = 0;
      int64_t size = 0, packed = 0;
      kestrun::ArchiveEntryName(name, length);
      kestrun::ArchiveEntryDate(month, day, year);
      kestrun::ArchiveEntryTime(hour, minute, second);
      kestrun::ArchiveEntryCrc(crc);
      kestrun::ArchiveEntrySizes(size, packed);
      std::printf("%s\t%08X\t%lld\t%lld\t%04d-%02d-%02dT%02d:%02d:%02d\n",
                  name.substr(0, static_cast<std::size_t>(length)).c_str(), crc, static_cast<long long>(packed),
                  static_cast<long long>(size), year, month, day, hour, minute, second);
    }
    kestrun::ArchiveFindNext(status);
  }
  kestrun::ArchiveClose();
  if (quiet) std::printf("%ld\n", count);
  return 0;
}
