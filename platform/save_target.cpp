#include "save_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "binary_file.h"
#include "dos_path.h"
#include "file_copy.h"
#include "run_error.h"

namespace platform {

namespace {

// Would a copy written into the existing file `file` (its status), reached by the name `name`,
// hand this user's data to another user?
bool handsToAnotherUser(const struct stat& file, const std::string& name, const std::string& place) {
  const auto refusedIn = [&](const std::string& folderPath) {
    struct stat folder {};
    return ::stat(folderPath.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
           (folder.st_mode & S_IWOTH) != 0 && file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
  };
  return refusedIn(folderOf(name)) || (!place.empty() && refusedIn(folderOf(place)));
}

}  // namespace

SaveTarget classifyTarget(const std::string& target, const struct stat& source) {
  SaveTarget to;
  to.hostPath = hostPathOf(target);
  struct stat named {};
  if (::lstat(to.hostPath.c_str(), &named) != 0) {
    if (errno != ENOENT) throwPathErrno(errno, to.hostPath);
    return to;  // a new name
  }
  struct stat old = named;
  if (S_ISLNK(named.st_mode) && ::stat(to.hostPath.c_str(), &old) != 0) {
    if (errno != ENOENT) throwPathErrno(errno, to.hostPath);
    throw RunError(kPathFileAccessError, ENOENT);  // a link that leads to no file
  }
  if (sameFile(source, old)) throw RunError(kFileAlreadyOpen);
  if (S_ISDIR(old.st_mode)) throw RunError(kPathFileAccessError, EISDIR);
  if (!S_ISREG(old.st_mode)) throw RunError(kBadFileMode);

  // Opening it gives its errors (read-only, say) before anything is written, and does not change
  // it. Only a regular file is opened: another program may have put a pipe or a device under the
  // name since it was looked at. What was opened decides, not what the name led to a moment
  // before.
  to.kind = SaveTarget::Kind::ExistingFile;
  to.existing.reset(openRegularFileOrThrow(to.hostPath, O_RDWR));
  if (::fstat(to.existing.get(), &old) != 0) throwErrno(errno);
  if (sameFile(source, old)) throw RunError(kFileAlreadyOpen);
  if (handsToAnotherUser(old, to.hostPath, placeOfDescriptor(to.existing.get())))
    throw RunError(kPermissionDenied, EACCES);
  return to;
}

}  // namespace platform
