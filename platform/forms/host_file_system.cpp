#include "host_file_system.h"

#include <algorithm>
#include <cerrno>

#include "dir_listing.h"
#include "dos_path.h"
#include "run_error.h"

namespace forms {

std::vector<char> HostFileSystem::drives() const { return platform::availableDrives(); }

std::string HostFileSystem::currentDirectory(char drive) const {
  std::vector<char> have = drives();
  if (std::find(have.begin(), have.end(), drive) == have.end()) throw platform::RunError(platform::kDeviceUnavailable);
  try {
    return platform::currentDosDirectory();
  } catch (const platform::RunError& e) {
    // The host reports a current directory that has been deleted as a missing file.
    if (e.hostErrno() == ENOENT) throw platform::RunError(platform::kPathNotFound, ENOENT);
    throw;
  }
}

// Both lists come from one reading of the whole directory, so a subdirectory shows under the
// same visible name that resolving a typed path gives it: names are made distinct over all
// entries, files and directories together (a file "TMP" and a directory "tmp" side by side).
std::vector<std::string> HostFileSystem::directories(const std::string& path) const {
  return platform::listDirectory(path, "*.*").directories;
}

std::vector<std::string> HostFileSystem::files(const std::string& path, const std::string& pattern) const {
  return platform::listDirectory(path, pattern).files;
}

std::vector<ListedFile> HostFileSystem::listedFiles(const std::string& path, const std::string& pattern) const {
  platform::DirListing listing = platform::listDirectory(path, pattern);
  std::vector<ListedFile> listed;
  listed.reserve(listing.files.size());
  for (std::size_t i = 0; i < listing.files.size(); ++i)
    listed.push_back({std::move(listing.files[i]), listing.hostDirectory, std::move(listing.fileHostNames[i])});
  return listed;
}

std::optional<std::string> HostFileSystem::nameNow(const ListedFile& file) const {
  if (file.hostName.empty()) return file.name;
  return platform::shownNameOf(file.hostDirectory, file.hostName);
}

}  // namespace forms
