#include "host_file_system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "dir_search.h"
#include "dos_path.h"
#include "run_error.h"

namespace forms {

namespace {
std::string existingDirectory(const std::string& dosPath) {
  std::string host = platform::hostPathOf(dosPath);
  std::error_code ec;
  if (!std::filesystem::is_directory(host, ec)) throw platform::RunError(platform::kPathNotFound);
  return host;
}
}  // namespace

std::vector<char> HostFileSystem::drives() const { return platform::availableDrives(); }

std::string HostFileSystem::currentDirectory(char drive) const {
  std::vector<char> have = drives();
  if (std::find(have.begin(), have.end(), drive) == have.end()) throw platform::RunError(platform::kDeviceUnavailable);
  return platform::currentDosDirectory();
}

std::vector<std::string> HostFileSystem::directories(const std::string& path) const {
  std::string host = existingDirectory(path);
  std::vector<std::string> hostNames;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(host, ec)) {
    std::error_code ec2;
    std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] == '.') continue;
    if (entry.is_directory(ec2)) hostNames.push_back(name);
  }
  if (ec) throw platform::RunError(platform::kPathFileAccessError);
  return platform::visibleNames(hostNames);
}

std::vector<std::string> HostFileSystem::files(const std::string& path, const std::string& pattern) const {
  existingDirectory(path);
  platform::DirSearch search;
  std::string spec = (path.size() == 3 ? path : path + "\\") + pattern;
  std::vector<std::string> names;
  for (std::string name = search.first(spec); !name.empty(); name = search.next()) names.push_back(name);
  return names;
}

}  // namespace forms
