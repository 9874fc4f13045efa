// stamp_floor: the least a Clockset run over one folder must ask of the host, with none of the
// suite's code: the folder read once and held open, then for each matching file, by its name in
// that folder, the old stamp (the entry itself), the new stamp set with the access time as it
// was, the stamp read back, and one report line. The clockset benchmark times it beside clockset
// and touch, so that its ratio to touch shows how much of clockset's is the host's work.
//
// usage: stamp_floor SUFFIX SECONDS   (stamps, in the current directory, every regular file whose
//        name ends in SUFFIX, letters compared without regard to case, with the moment SECONDS)
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

bool endsWithFolded(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(end[i])) != std::toupper(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

void putTwo(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void putStamp(std::string& out, time_t seconds) {
  std::tm local{};
  ::localtime_r(&seconds, &local);
  const int year = local.tm_year + 1900;
  putTwo(out, local.tm_mon + 1);
  out += '-';
  putTwo(out, local.tm_mday);
  out += '-';
  putTwo(out, year / 100);
  putTwo(out, year % 100);
  out += ' ';
  putTwo(out, local.tm_hour);
  out += ':';
  putTwo(out, local.tm_min);
  out += ':';
  putTwo(out, local.tm_sec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: stamp_floor SUFFIX SECONDS\n", stderr);
    return 2;
  }
  const std::string_view suffix = argv[1];
  const time_t moment = std::strtoll(argv[2], nullptr, 10);

  std::vector<std::string> names;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return 1;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type == DT_REG && endsWithFolded(entry->d_name, suffix)) names.emplace_back(entry->d_name);
  }
  const int folder = ::dirfd(dir);

  std::string line;
  for (const std::string& name : names) {
    struct stat before {};
    struct stat after {};
    if (::fstatat(folder, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) return 1;
    line.assign(name);
    if (line.size() < 12) line.append(12 - line.size(), ' ');
    line += ' ';
    putStamp(line, before.st_mtim.tv_sec);
    // The access time as the file holds it, since some file systems take no change of the
    // modification time alone.
    const timespec times[2] = {before.st_atim, {moment, 0}};
    if (::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstatat(folder, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0) {
      return 1;
    }
    line += ' ';
    putStamp(line, after.st_mtim.tv_sec);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  ::closedir(dir);
  return 0;
}
