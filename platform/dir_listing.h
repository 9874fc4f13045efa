// What the file-open dialog lists for one directory: its subdirectories and its files matching a
// pattern, as sorted visible names.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DirListing {
  // The host directory listed.
  std::string hostDirectory;
  // The subdirectories, sorted; "." and ".." are left out (the dialog shows the parents from
  // the path itself), and so are names starting with a dot.
  std::vector<std::string> directories;
  // The regular files whose visible names match the pattern (as wildcardMatch decides), sorted;
  // names starting with a dot only when the pattern starts with one.
  std::vector<std::string> files;
  // The host name of each of those files, in the same order.
  std::vector<std::string> fileHostNames;
};

// Lists the DOS-form directory `dosDirectory` ("" for the current directory). Throws RunError
// 76 when the directory is missing, 70 when it may not be read.
DirListing listDirectory(const std::string& dosDirectory, const std::string& pattern);

}  // namespace platform
