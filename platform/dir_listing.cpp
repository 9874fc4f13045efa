#include "dir_listing.h"

#include <algorithm>
#include <utility>

#include "dir_search.h"
#include "dos_path.h"
#include "host_directory.h"

namespace platform {

DirListing listDirectory(const std::string& dosDirectory, const std::string& pattern) {
  DirListing listing;
  listing.hostDirectory = dosDirectory.empty() ? hostPathOf(".") : hostPathOf(dosDirectory);
  const bool dotFiles = !pattern.empty() && pattern.front() == '.';
  std::vector<std::pair<std::string, std::string>> files;  // visible and host name
  for (HostDirEntry& entry : readHostDirectory(listing.hostDirectory)) {
    const bool dotName = entry.visibleName.front() == '.';
    if (entry.isDirectory) {
      if (!dotName) listing.directories.push_back(std::move(entry.visibleName));
    } else if (entry.isRegular && (!dotName || dotFiles) && wildcardMatch(pattern, entry.visibleName)) {
      files.emplace_back(std::move(entry.visibleName), std::move(entry.hostName));
    }
  }
  std::sort(listing.directories.begin(), listing.directories.end());
  // Visible names are distinct, so the order is that of the names alone.
  std::sort(files.begin(), files.end());
  listing.files.reserve(files.size());
  listing.fileHostNames.reserve(files.size());
  for (auto& [visible, host] : files) {
    listing.files.push_back(std::move(visible));
    listing.fileHostNames.push_back(std::move(host));
  }
  return listing;
}

}  // namespace platform
