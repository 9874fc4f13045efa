// Run-time errors: a number with a standard message text, thrown as a C++ exception.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "kestrun_error.h"

namespace platform {

// The classic numbers of BASIC run-time errors that the programs use.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The standard message text of an error number ("File not found"); "Unprintable error" for a
// number without one.
std::string errorText(int number);

// The run-time error number that fits a host errno value (ENOENT -> 53, EACCES -> 70, ...).
int errorNumberFromErrno(int hostErrno);

// The run-time error of the whole suite. It is the library's public kestrun::Error (number and
// standard text) with the host errno it came from, so a client of libkestrun.so catches it
// through that type alone.
class RunError : public kestrun::Error {
 public:
  explicit RunError(int number, int hostErrno = 0);
  // The errno the error came from, 0 when it did not come from the host.
  int hostErrno() const noexcept { return hostErrno_; }

 private:
  int hostErrno_;
};

// As errorNumberFromErrno, for a failure on the host path `hostPath`: ENOENT gives 76 "Path not
// found" instead of 53 when the directory that would hold the file is missing.
int errorNumberForPath(int hostErrno, const std::string& hostPath);

// The run-time error number an escaped exception stands for: its own number for a RunError,
// 7 (out of memory) for std::bad_alloc, 51 (internal error) for anything else, which is a fault
// of the program.
int errorNumberOf(std::exception_ptr error) noexcept;

// Throws the run-time error that fits errno value `hostErrno`.
[[noreturn]] void throwErrno(int hostErrno);
// Throws the run-time error that fits a failure with `hostErrno` on `hostPath`.
[[noreturn]] void throwPathErrno(int hostErrno, const std::string& hostPath);

}  // namespace platform
