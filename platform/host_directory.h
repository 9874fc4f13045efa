// The entries of one host directory together with the visible names the suite shows for them.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct HostDirEntry {
  std::string hostName;     // the name on the host file system (bytes as stored)
  std::string visibleName;  // the DOS-form name shown for it (code page 437, upper case)
  bool isDirectory = false; // a directory, or a symbolic link to one
  bool isRegular = false;   // a regular file, or a symbolic link to one
};

// Reads the entries of the host directory `hostDir` ("." and ".." left out), in the order the
// host lists them, each with its visible name (see visibleNames in dos_path.h). Throws RunError
// (76 for a missing directory, 70 without permission) when the directory cannot be read.
std::vector<HostDirEntry> readHostDirectory(const std::string& hostDir);

}  // namespace platform
