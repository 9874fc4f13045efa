// The entries of one host directory together with the visible names the suite shows for them.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct HostDirEntry {
  std::string hostName;      // the name on the host file system (bytes as stored)
  std::string visibleName;   // the DOS-form name shown for it (code page 437, upper case)
  bool isDirectory = false;  // a directory, or a symbolic link to one
  bool isRegular = false;    // a regular file, or a symbolic link to one
};

// Reads the entries of the host directory `hostDir` ("." and ".." left out), in the order the
// host lists them, each with its visible name (see visibleNames in dos_path.h). The listing comes
// through the shared name cache (dir_name_cache.h), so a directory that has not changed is not
// read again. Throws RunError (76 for a missing directory, 70 without permission) when the
// directory cannot be read.
std::vector<HostDirEntry> readHostDirectory(const std::string& hostDir);

// What the entry `hostName` of `hostDir` is, from the type the directory gave it (a d_type); a
// symbolic link counts as what it points to (a dangling one as neither), looked up each time,
// since its target may change while the directory does not.
struct EntryKind {
  bool isDirectory = false;
  bool isRegular = false;
};
EntryKind entryKind(const std::string& hostDir, const std::string& hostName, unsigned char type);

}  // namespace platform
