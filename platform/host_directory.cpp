#include "host_directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

#include "dos_path.h"
#include "run_error.h"

namespace platform {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

}  // namespace

std::vector<HostDirEntry> readHostDirectory(const std::string& hostDir) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(hostDir.empty() ? "." : hostDir.c_str()));
  if (!dir) {
    const int err = errno;
    throw RunError(err == ENOENT ? kPathNotFound : errorNumberFromErrno(err), err);
  }
  std::vector<HostDirEntry> entries;
  std::vector<std::string> names;
  const int dirFd = ::dirfd(dir.get());
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throwErrno(errno);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    HostDirEntry item;
    item.hostName = name;
    if (entry->d_type == DT_DIR) {
      item.isDirectory = true;
    } else if (entry->d_type == DT_REG) {
      item.isRegular = true;
    } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // A link counts as what it points to; a dangling one as neither.
      struct stat st {};
      if (::fstatat(dirFd, entry->d_name, &st, 0) == 0) {
        item.isDirectory = S_ISDIR(st.st_mode);
        item.isRegular = S_ISREG(st.st_mode);
      }
    }
    names.push_back(name);
    entries.push_back(std::move(item));
  }
  const std::vector<std::string> visible = visibleNames(names);
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].visibleName = visible[i];
  return entries;
}

}  // namespace platform
