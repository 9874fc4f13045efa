// io_floor: what the host alone costs for the work of the search and Tailwipe benchmarks, with none
// of the suite's code, so that their ratios to it show how close the programs come to the host.
//
// usage: io_floor read4 FILE       four threads pread the file in 64 KiB pieces and memchr each
//                                  for a byte 26 (the read limit of a search)
//        io_floor rw64 FILE        reads every 64 KiB block of the file and writes it back in
//                                  place (the floor of an in-place filter)
//        io_floor rmw16 FILE       reads every 16 KiB block, memchrs it for byte 26 and writes
//                                  the block back in place when it holds one
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace {

int read4(int fd, off_t size) {
  constexpr off_t kPiece = off_t{1} << 16;
  std::atomic<off_t> next{0};
  std::atomic<long> found{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      std::vector<char> buffer(static_cast<std::size_t>(kPiece));
      for (;;) {
        const off_t at = next.fetch_add(kPiece);
        if (at >= size) return;
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got <= 0) return;
        if (std::memchr(buffer.data(), 26, static_cast<std::size_t>(got)) != nullptr) ++found;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::printf("%ld\n", found.load());
  return 0;
}

int inPlace(int fd, off_t size, std::size_t block, bool onlyChanged) {
  std::vector<char> buffer(block);
  for (off_t at = 0; at < size;) {
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
    if (got <= 0) return 1;
    const auto count = static_cast<std::size_t>(got);
    bool write = !onlyChanged;
    for (char* p = buffer.data(); (p = static_cast<char*>(std::memchr(
                                       p, 26, count - static_cast<std::size_t>(p - buffer.data())))) != nullptr;) {
      *p++ = ' ';
      write = true;
      if (p == buffer.data() + count) break;
    }
    if (write && ::pwrite(fd, buffer.data(), count, at) != got) return 1;
    at += got;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: io_floor read4|rw64|rmw16 FILE\n");
    return 2;
  }
  const std::string_view mode = argv[1];
  const int fd = ::open(argv[2], mode == "read4" ? O_RDONLY : O_RDWR);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  if (mode == "read4") return read4(fd, info.st_size);
  if (mode == "rw64") return inPlace(fd, info.st_size, 64 * 1024, false);
  if (mode == "rmw16") return inPlace(fd, info.st_size, 16 * 1024, true);
  std::fprintf(stderr, "io_floor: no mode %s\n", argv[1]);
  return 2;
}
