// What a Save As target is, decided once before anything is written: a new name, which gets a
// new file (file_copy.h copyToNewFile), or an existing file, which is written in place
// (copyIntoFile) and is opened here, so its errors come before any byte changes.
//
//   SaveTarget to = classifyTarget("C:\\TMP\\OUT.BIN", source.status());
//   if (to.kind == SaveTarget::Kind::NewName) ... else ... to.existing ...
#pragma once

#include <sys/stat.h>

#include <string>

#include "file_descriptor.h"

namespace platform {

struct SaveTarget {
  enum class Kind { NewName, ExistingFile };
  Kind kind = Kind::NewName;
  // The host path the DOS-form target resolves to.
  std::string hostPath;
  // For an existing file: the file, open for reading and writing.
  FileDescriptor existing;
};

// Classifies the DOS-form path `target` for a copy of the file whose status is `source`. An
// existing file reached through a symbolic link is the file the link leads to. Throws RunError:
// 55 when the target is the source itself under another spelling; 75 for a folder, and for a
// symbolic link that leads to no file (nothing is made through one, as cp will not write through
// it: whoever may put a link there would choose where the copy appears); 54 for a device, pipe
// or socket; 70 for an existing file in a folder that anyone may write and only owners may rename
// in (a sticky /tmp) that belongs neither to this user nor to the folder's owner, in the folder
// of the name or in the one the file lies in (the kernel's protected_regular rule, which it
// applies only to opens that may create); the path's and the open's errors (70 read-only, 76 a
// missing folder, 64 a bad name).
SaveTarget classifyTarget(const std::string& target, const struct stat& source);

}  // namespace platform
