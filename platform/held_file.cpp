#include "held_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "run_error.h"

namespace platform {

namespace {

// How often and how long an editor waits for another program that holds an exclusive lock on
// the file it opens (one that replaces the file holds it while it renames).
constexpr int kLockAttempts = 200;
constexpr useconds_t kLockWaitMicros = 10000;

// Takes the shared lock of an edited file: false while another program holds an exclusive one.
// A file system that keeps no locks counts as locked.
bool lockShared(BinaryFile& file) {
  try {
    return file.tryLockShared();
  } catch (const RunError&) {
    return true;
  }
}

}  // namespace

BinaryFile openForEditing(const std::string& path) {
  for (int attempt = 1;; ++attempt) {
    BinaryFile file;
    try {
      file = BinaryFile(path);
    } catch (const RunError& e) {
      if (e.number() != kPermissionDenied) throw;
      file = BinaryFile::openForReading(path);
    }
    bool locked = false;
    try {
      locked = file.tryLockShared();
    } catch (const RunError&) {
      return file;  // the file system keeps no locks: the file is edited without one
    }
    if ((locked && file.isNamedBy(file.hostPath())) || attempt == kLockAttempts) return file;
    ::usleep(kLockWaitMicros);
  }
}

NameLeads followName(BinaryFile& held) {
  const std::string& name = held.hostPath();
  for (int attempt = 1;; ++attempt) {
    struct stat named {};
    if (::stat(name.c_str(), &named) != 0)
      return errno == ENOENT || errno == ENOTDIR ? NameLeads::toNothing : NameLeads::toHeldFile;
    const struct stat open = held.status();
    if (sameFile(named, open)) return NameLeads::toHeldFile;
    // A file of another owner, or one with a second name (a hard link another user made to a
    // file they could not open), is not the file replaced by its own user.
    if (!S_ISREG(named.st_mode) || named.st_uid != open.st_uid || named.st_nlink != 1) return NameLeads::toForeignFile;
    BinaryFile other;
    try {
      other = BinaryFile::openExistingHost(name, held.readOnly());
    } catch (const RunError& e) {
      if (e.number() == kFileNotFound) return NameLeads::toNothing;
      if (e.number() != kPermissionDenied || held.readOnly()) throw;
      other = BinaryFile::openExistingHost(name, true);
    }
    const struct stat opened = other.status();
    if (!sameFile(opened, named)) {
      // The name changed again between the look and the open: look again.
      if (attempt < kLockAttempts) continue;
      return NameLeads::toForeignFile;
    }
    // Where the file lies tells whether a symbolic link led there that did not lead to the held
    // file: one that replaced the file or a folder on the way.
    const std::string& place = other.openedPlace();
    if (place.empty() || (place != name && place != held.openedPlace())) return NameLeads::toForeignFile;
    if (!lockShared(other) && attempt < kLockAttempts) {
      ::usleep(kLockWaitMicros);
      continue;
    }
    held = std::move(other);
    return NameLeads::toAnotherFile;
  }
}

void requireFollowed(NameLeads leads) {
  if (leads == NameLeads::toNothing) throw RunError(kFileNotFound, ENOENT);
  if (leads == NameLeads::toForeignFile) throw RunError(kPathFileAccessError, EXDEV);
}

BinaryFile reopenForEditing(const BinaryFile& held) {
  BinaryFile again = held.reopened();
  lockShared(again);
  return again;
}

}  // namespace platform
