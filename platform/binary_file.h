// A file opened for binary reading and writing, closed by its destructor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>

#include "run_error.h"

namespace platform {

// What opening a name as a regular file came to: the descriptor, or why there is none.
struct RegularFileOpen {
  int fd = -1;    // the open descriptor (close-on-exec), -1 when none was opened
  int error = 0;  // the host's errno when the open failed
  int type = 0;   // the S_IFMT bits of what the name leads to when that is no regular file, else 0
                  // (S_IFLNK: a symbolic link that leads to no file, with O_CREAT)
};

// Opens the host path `hostPath` with the open(2) `flags` (O_RDONLY or O_RDWR, optionally with
// O_CREAT, which makes a missing file with `mode` less the umask, but never the file a symbolic
// link that leads to no file names), but only when it leads to a regular file. What the name is, is looked at first without opening it (O_PATH), so a device
// (a tape that rewinds, a watchdog that arms), a pipe or a socket is never opened; it is
// reported by its type. The regular file looked at is the one opened. A file that another
// program holds under a lease (an oplock or a delegation of a file server) is opened once the
// holder lets it go, as an open that may wait does.
RegularFileOpen openRegularFile(const std::string& hostPath, int flags, unsigned mode = 0666);

// How openRegularFileOrThrow reports a name it cannot open.
struct OpenRefusals {
  // A folder gives the host's EISDIR through the path (75 "Path/File access error", as an open
  // of a folder for writing would), rather than `notAFile`.
  bool folderAsHostError = false;
  // What a name that leads to no regular file (a device, pipe or socket) gives.
  int notAFile = kBadFileMode;
  // A failed open gives the error of the path (a missing folder on the way is 76, not 53;
  // errorNumberForPath), rather than that of the errno alone.
  bool pathErrors = true;
};

// openRegularFile, its failure thrown as the RunError `refusals` says; the open descriptor.
int openRegularFileOrThrow(const std::string& hostPath, int flags, const OpenRefusals& refusals = {},
                           unsigned mode = 0666);

class BinaryFile {
 public:
  BinaryFile() = default;
  // Opens `path` (a DOS-form path, resolved as dos_path.h describes) for reading and writing;
  // a missing file is created. Throws RunError when it cannot be opened: 70 for a read-only file,
  // 75 for a directory or a symbolic link that leads to no file (nothing is made through it), 76 for a missing directory, 54 for a device, pipe or socket, which is
  // refused without being opened (openRegularFile).
  explicit BinaryFile(const std::string& path);
  // Opens the existing file `path` for reading only, for a file that may be read but not
  // written; writes and length changes through the handle throw RunError 70. Throws as the
  // constructor does (53 for a missing file).
  static BinaryFile openForReading(const std::string& path);
  // Opens the existing regular file at the host path `hostPath` as the constructor does, but never
  // makes a file: 53 when nothing has the name. With `readOnly`, as openForReading opens.
  static BinaryFile openExistingHost(const std::string& hostPath, bool readOnly);
  // Takes over the open descriptor `fd` of the regular file that `hostPath` names (a file this
  // program has just written, say); it is closed with the handle.
  static BinaryFile adopt(int fd, std::string hostPath, bool readOnly);
  // A second handle on the very file this one has open (the same inode, whatever its name leads
  // to now), opened the same way. Throws RunError when it cannot be opened.
  BinaryFile reopened() const;
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;
  BinaryFile(BinaryFile&& other) noexcept;
  BinaryFile& operator=(BinaryFile&& other) noexcept;
  ~BinaryFile();

  bool isOpen() const noexcept { return fd_ >= 0; }
  // The host path that was opened.
  const std::string& hostPath() const noexcept { return hostPath_; }
  // Where the file lay when it was opened, as the host names the open file: hostPath() with every
  // symbolic link on the way followed (empty where the host cannot tell).
  const std::string& openedPlace() const noexcept { return openedPlace_; }
  // The status of the open file (fstat). Throws RunError.
  struct stat status() const;
  // Opened for reading only (openForReading).
  bool readOnly() const noexcept { return readOnly_; }
  // Takes a shared advisory lock (flock) on the open file without waiting; false when another
  // handle holds an exclusive one. The lock lasts until the file is closed.
  bool tryLockShared();
  // Does the host path `hostPath` name the very file this handle has open (the same inode)?
  bool isNamedBy(const std::string& hostPath) const;

  // Reads up to buffer.size() bytes starting at the 1-based position; returns the count read
  // (short only at the end of the file). Throws RunError on a failed read, 63 for a position
  // below 1, 52 when the file is closed.
  std::size_t readAt(int64_t position, std::span<uint8_t> buffer);
  // Reads as readAt does but leaves position() as it is, so that several threads may read the
  // same open file at once.
  std::size_t readAtShared(int64_t position, std::span<uint8_t> buffer) const;
  // Writes all of `data` at the 1-based position; throws RunError (61 on a full disk or past the
  // file-size limit, 70 for a handle opened for reading only, 57 ...)
  // when the whole range could not be written; a range past the end makes the file longer (the
  // gap reads as zero bytes).
  void writeAt(int64_t position, std::span<const uint8_t> data);
  // The 1-based position after the last byte read or written (1 for a new handle).
  int64_t position() const noexcept { return position_; }
  int64_t length() const;
  // The host's map of the file's holes: ranges that hold no data and read as zero bytes. Where
  // the host keeps no such map the whole file is data.
  // The 1-based position of the first byte at or after `position` that holds data, or nothing
  // when only holes follow up to the end of the file.
  std::optional<int64_t> nextDataAt(int64_t position) const;
  // The 1-based position of the first byte at or after `position` that lies in a hole; the end of
  // the file counts as one (length + 1, or `position` itself when that lies past the end).
  int64_t nextHoleAt(int64_t position) const;
  // Cuts the file or extends it with zero bytes; 5 for a negative length.
  void setLength(int64_t length);
  // A run of data in a file that may hold holes: from the 1-based position `first` up to, not
  // including, `end`. A hole reads as zero bytes.
  struct DataRun {
    int64_t first;
    int64_t end;
    bool operator==(const DataRun&) const = default;
  };
  // The first run of data at or after the 1-based `position`, as the host keeps the file (a host
  // that keeps no holes reports the whole rest of the file as one run); nothing when only a hole,
  // or nothing at all, follows `position`. The run never starts before `position`. Throws RunError 52 when the file is closed, 63 for a position below 1.
  std::optional<DataRun> dataRunFrom(int64_t position) const;
  // Asks the host to put the file's data and length on the disk (fsync), so that what was written
  // survives a power cut; a file system that keeps nothing to flush (EINVAL) counts as flushed.
  // Throws RunError (57 for a disk that failed to take it).
  void flush();
  // Closes the file (nothing happens when it is closed already); throws RunError when the host
  // reports a failure on close, the handle being closed all the same.
  void close();

 private:
  int fd_ = -1;
  int64_t position_ = 1;
  std::string hostPath_;
  std::string openedPlace_;
  bool readOnly_ = false;
};

// The host writes BinaryFile makes, for a descriptor held elsewhere (a copy being built): all of
// `bytes` at the 0-based `offset` (61 when the disk takes no more), the file's length, and the
// flush to the disk (a file system that keeps nothing to flush counts as flushed). Each throws
// RunError with the host's error.
void writeAllAt(int fd, std::span<const uint8_t> bytes, int64_t offset);
void setLengthOf(int fd, int64_t length);
void flushToDisk(int fd);

// Do the two statuses stand for the same file (the same device and inode)?
inline bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the open descriptor `fd` lies now, as the host names it (/proc/self/fd); empty when the
// host cannot tell.
std::string placeOfDescriptor(int fd);

}  // namespace platform
