// save_copy: the hex editor's Save As of a large file, to a new name and over an existing file,
// and its Save of one page, each beside the least the host needs for the same result: a plain
// loop of 32,000-byte reads and writes with one fsync for the copy (and one of the folder for a
// new name), one pwrite and one fsync for the page. Prints each time and its ratio to the floor.
//
// usage: save_copy FILE   (in the folder of FILE; it writes FILE.new and FILE.old beside it)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "binary_file.h"
#include "dos_path.h"
#include "file_ops.h"

namespace {

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void floorCopy(const std::string& from, const std::string& to, bool fresh) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | (fresh ? O_TRUNC : 0) | O_CLOEXEC, 0644);
  std::vector<char> chunk(32000);
  for (ssize_t got; (got = ::read(in, chunk.data(), chunk.size())) > 0;)
    if (::write(out, chunk.data(), static_cast<std::size_t>(got)) != got) std::perror("write");
  ::fsync(out);
  ::close(out);
  ::close(in);
  if (fresh) {
    const int dir = ::open(std::filesystem::path(to).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: save_copy FILE\n");
    return 2;
  }
  const std::string file = std::filesystem::absolute(argv[1]).string();
  const std::string fresh = file + ".new";
  const std::string old = file + ".old";
  platform::BinaryFile source = platform::BinaryFile::openForReading(platform::dosPathOf(file));
  const auto none = [](std::string_view) {};

  std::filesystem::remove(fresh);
  const double floorNew = seconds([&] { floorCopy(file, fresh, true); });
  std::filesystem::remove(fresh);
  const double oursNew = seconds([&] {
    hexcraft::saveCopyAs(source, platform::dosPathOf(fresh), {}, hexcraft::TypedBytes{}, 1, source.length(), none);
  });
  const double floorOld = seconds([&] { floorCopy(file, old, false); });
  const double oursOld = seconds([&] {
    hexcraft::saveCopyAs(source, platform::dosPathOf(old), {}, hexcraft::TypedBytes{}, 1, source.length(), none);
  });

  platform::BinaryFile edited = platform::BinaryFile::openExistingHost(old, false);
  const uint8_t byte = 'X';
  const int raw = ::open(old.c_str(), O_WRONLY | O_CLOEXEC);
  const double floorPage = seconds([&] {
    if (::pwrite(raw, &byte, 1, 100) != 1) std::perror("pwrite");
    ::fsync(raw);
  });
  ::close(raw);
  const double oursPage = seconds([&] {
    platform::requireFollowed(platform::followName(edited));
    edited.writeAt(101, std::span(&byte, 1));
    edited.flush();
  });
  std::printf("Save As, new name:      %.3f s, floor %.3f s, ratio %.2f\n", oursNew, floorNew, oursNew / floorNew);
  std::printf("Save As, existing file: %.3f s, floor %.3f s, ratio %.2f\n", oursOld, floorOld, oursOld / floorOld);
  std::printf("Save of one page:       %.4f s, floor %.4f s, ratio %.2f\n", oursPage, floorPage, oursPage / floorPage);
  std::filesystem::remove(fresh);
  std::filesystem::remove(old);
  return 0;
}
