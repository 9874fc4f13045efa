#include "run_error.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace platform {

std::string errorText(int number) {
  switch (number) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kInternalError: return "Internal error";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kBadFileMode: return "Bad file mode";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIoError: return "Device I/O error";
    case kFileAlreadyExists: return "File already exists";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadRecordNumber: return "Bad record number";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kRenameAcrossDisks: return "Rename across disks";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

int errorNumberFromErrno(int hostErrno) {
  switch (hostErrno) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ELOOP: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return kPermissionDenied;
    case EISDIR:
    case EBUSY: return kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EIO: return kDeviceIoError;
    case ENOMEM: return kOutOfMemory;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EILSEQ: return kBadFileName;
    case EEXIST:
    case ENOTEMPTY: return kFileAlreadyExists;
    case EXDEV: return kRenameAcrossDisks;
    case ENXIO:
    case ENODEV: return kDeviceUnavailable;
    case ENOMEDIUM: return kDiskNotReady;
    case EBADF: return kBadFileNameOrNumber;
    case EINVAL:
    case EOVERFLOW: return kIllegalFunctionCall;
    default: return kDeviceIoError;
  }
}

namespace {

// Does the directory that would hold `hostPath` exist?
bool parentDirectoryExists(const std::string& hostPath) {
  std::string parent = hostPath;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const auto slash = parent.rfind('/');
  if (slash == std::string::npos) return true;  // relative name in the current directory
  parent.resize(slash == 0 ? 1 : slash);
  struct stat st {};
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int errorNumberForPath(int hostErrno, const std::string& hostPath) {
  if (hostErrno == ENOENT && !parentDirectoryExists(hostPath)) return kPathNotFound;
  // A socket cannot be opened at all (ENXIO, as for a device without its hardware): like a
  // pipe, it is a name that is no file.
  struct stat st {};
  if (hostErrno == ENXIO && ::stat(hostPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return kBadFileMode;
  return errorNumberFromErrno(hostErrno);
}

RunError::RunError(int number, int hostErrno) : kestrun::Error(number, errorText(number)), hostErrno_(hostErrno) {}

void throwErrno(int hostErrno) { throw RunError(errorNumberFromErrno(hostErrno), hostErrno); }

void throwPathErrno(int hostErrno, const std::string& hostPath) {
  throw RunError(errorNumberForPath(hostErrno, hostPath), hostErrno);
}

int errorNumberOf(std::exception_ptr error) noexcept {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const RunError& e) {
    return e.number();
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
  }
  return kInternalError;
}

}  // namespace platform
