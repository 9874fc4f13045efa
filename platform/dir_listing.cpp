#include "dir_listing.h"

#include <algorithm>

#include "dir_search.h"
#include "dos_path.h"
#include "host_directory.h"

namespace platform {

DirListing listDirectory(const std::string& dosDirectory, const std::string& pattern) {
  DirListing listing;
  listing.hostDirectory = dosDirectory.empty() ? hostPathOf(".") : hostPathOf(dosDirectory);
  const bool dotFiles = !pattern.empty() && pattern.front() == '.';
  for (HostDirEntry& entry : readHostDirectory(listing.hostDirectory)) {
    const bool dotName = entry.visibleName.front() == '.';
    if (entry.isDirectory) {
      if (!dotName) listing.directories.push_back(std::move(entry.visibleName));
    } else if (entry.isRegular && (!dotName || dotFiles) && wildcardMatch(pattern, entry.visibleName)) {
      listing.files.push_back(std::move(entry.visibleName));
    }
  }
  std::sort(listing.directories.begin(), listing.directories.end());
  std::sort(listing.files.begin(), listing.files.end());
  return listing;
}

}  // namespace platform
