// Lists an archive through the kestrun Archive... services, one member a line:
// name, CRC, packed size, size and stamp separated by tabs (the stamp as YYYY-MM-DDTHH:MM:SS).
// With -q only the number of members is printed. The lines are put together by hand (as printf's
// "%s\t%08X\t%lld\t%lld\t%04d-%02d-%02dT%02d:%02d:%02d" gives them), so that the time is the
// listing's and not the formatted print's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos_path.h"
#include "kestrun.h"

namespace {

void putDigits(std::string& out, long long value, int width) {
  char buffer[32];
  const int written = std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  out.append(buffer, static_cast<std::size_t>(written > 0 ? written : 0));
}

// `value` in decimal, at least `width` digits (zeros before), as "%0*lld" writes it.
void putNumber(std::string& out, long long value, int width) {
  if (value < 0 || value >= 10000000000000000LL) {
    putDigits(out, value, width);
    return;
  }
  char buffer[20];
  int at = 20;
  do {
    buffer[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (20 - at < width) buffer[--at] = '0';
  out.append(buffer + at, static_cast<std::size_t>(20 - at));
}

void putHex8(std::string& out, uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buffer[8];
  for (int i = 7; i >= 0; --i, value >>= 4) buffer[i] = kDigits[value & 15];
  out.append(buffer, 8);
}

}  // namespace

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
  std::string name;
  std::string out;
  kestrun::ArchiveFindFirst(path, mask, status);
  while (status == 0) {
    ++count;
    if (!quiet) {
      int16_t length = 0, month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
      uint32_t crc = 0;
      int64_t size = 0, packed = 0;
      kestrun::ArchiveEntryName(name, length);
      kestrun::ArchiveEntryDate(month, day, year);
      kestrun::ArchiveEntryTime(hour, minute, second);
      kestrun::ArchiveEntryCrc(crc);
      kestrun::ArchiveEntrySizes(size, packed);
      // As %s prints it: up to the first NUL.
      const std::size_t shown = length > 0 ? static_cast<std::size_t>(length) : 0;
      out.append(name.data(), ::strnlen(name.data(), std::min(shown, name.size())));
      out += '\t';
      putHex8(out, crc);
      out += '\t';
      putNumber(out, packed, 0);
      out += '\t';
      putNumber(out, size, 0);
      out += '\t';
      putNumber(out, year, 4);
      out += '-';
      putNumber(out, month, 2);
      out += '-';
      putNumber(out, day, 2);
      out += 'T';
      putNumber(out, hour, 2);
      out += ':';
      putNumber(out, minute, 2);
      out += ':';
      putNumber(out, second, 2);
      out += '\n';
      if (out.size() >= 65536) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
      }
    }
    kestrun::ArchiveFindNext(status);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  kestrun::ArchiveClose();
  if (quiet) std::printf("%ld\n", count);
  return 0;
}
