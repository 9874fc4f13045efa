#include "host_directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "dir_name_cache.h"
#include "run_error.h"

namespace platform {

EntryKind entryKind(const std::string& hostDir, const std::string& hostName, unsigned char type) {
  if (type == DT_DIR) return {true, false};
  if (type == DT_REG) return {false, true};
  if (type != DT_LNK && type != DT_UNKNOWN) return {};
  struct stat st {};
  const std::string path = (hostDir.empty() ? std::string(".") : hostDir) + "/" + hostName;
  if (::stat(path.c_str(), &st) != 0) return {};
  return {S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

std::vector<HostDirEntry> readHostDirectory(const std::string& hostDir) {
  const std::string dir = hostDir.empty() ? std::string(".") : hostDir;
  int err = 0;
  const auto listing = sharedNameCache().listing(dir, err);
  if (!listing) throw RunError(err == ENOENT ? kPathNotFound : errorNumberFromErrno(err), err);
  std::vector<HostDirEntry> entries;
  entries.reserve(listing->hostNames.size());
  for (std::size_t i = 0; i < listing->hostNames.size(); ++i) {
    const EntryKind kind = entryKind(dir, listing->hostNames[i], listing->types[i]);
    entries.push_back({listing->hostNames[i], listing->visible[i], kind.isDirectory, kind.isRegular});
  }
  return entries;
}

}  // namespace platform
