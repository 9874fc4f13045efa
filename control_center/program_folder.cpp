#include "program_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

#include "binary_file.h"
#include "dos_path.h"
#include "file_copy.h"

namespace control_center {

namespace {

int openFolder(const std::string& hostPath) {
  int fd = -1;
  do {
    fd = ::open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

ProgramFolder ProgramFolder::at(const std::string& hostPath) { return {openFolder(hostPath), hostPath}; }

ProgramFolder ProgramFolder::ofRunningProgram() {
  std::string exe(PATH_MAX, '\0');
  const ssize_t got = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (got <= 0) return {};
  exe.resize(static_cast<std::size_t>(got));
  const std::string folder = platform::folderOf(exe);
  ProgramFolder held(openFolder(folder), folder);
  // The path from /proc/self/exe holds no symbolic link; the folder opened by it is the real one
  // only if it still lies there (a folder on the way may have been replaced meanwhile).
  if (held.held() && platform::placeOfDescriptor(held.descriptor()) != folder) return {};
  return held;
}

std::optional<std::string> ProgramFolder::entryShownAs(std::string_view dosName) const {
  if (!fd_) return std::nullopt;
  const int listed = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return std::nullopt;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  const std::vector<std::string> shown = platform::visibleNames(names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (shown[i] != dosName) continue;
    struct stat st {};
    if (::fstatat(fd_.get(), names[i].c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) return names[i];
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace control_center
