// Writing a copy of an open file, with some bytes patched over it: into a new file that takes
// its name only once it is whole, or into an existing file in place. The source's holes stay
// holes, and the disk room a copy needs is checked (and, where the file system can, reserved)
// before its first byte is written, so a full disk or the file-size limit refuses it whole.
//
//   const HeldEndSignals held;
//   const CopyPlan plan = planCopy(source, patches);
//   BinaryFile copy = copyToNewFile(source, plan, "/home/me/new.bin", 0644, held, starting);
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "binary_file.h"
#include "byte_ranges.h"
#include "file_descriptor.h"
#include "held_end_signals.h"

namespace platform {

// A copy moves data in pieces of this many bytes.
inline constexpr std::size_t kCopyChunkBytes = 32000;

// Bytes to write over the copy at the 0-based `offset`, in place of the source's.
struct BytePatch {
  int64_t offset;
  std::span<const uint8_t> bytes;
};

// What a copy of a source writes: its length as the source has it now, the ranges that get
// bytes (the source's data and the patches inside the length; the source's holes are left out,
// so they stay holes), and the patches.
struct CopyPlan {
  int64_t length = 0;
  std::vector<ByteRange> written;
  std::vector<BytePatch> patches;
};
CopyPlan planCopy(const BinaryFile& source, std::vector<BytePatch> patches);

// Builds the copy in a new file in the folder of `targetHost` that no other user can open
// meanwhile (an unnamed file; else one under a name that cannot be guessed, see new_file.h), with
// `rights` as open(2) takes them (the umask or the folder's default access list applies), and
// gives it the name `targetHost` only once it is whole and on the disk; the folder is flushed
// then too. Throws RunError: 61 when the file-size limit or the disk's free room cannot take it
// (nothing is made), 58 when a file of the name appeared meanwhile (left as it is), EINTR's
// error when a held signal arrived (the copy is dropped), the folder's and the copy's errors.
// `starting` is called once the copy is known to fit, before its first byte. Returns the copy,
// open for reading and writing.
BinaryFile copyToNewFile(BinaryFile& source, const CopyPlan& plan, const std::string& targetHost, mode_t rights,
                         const HeldEndSignals& held, const std::function<void()>& starting);

// Writes the copy into the existing regular file open (for reading and writing) as `existing`,
// which `targetHost` names: everything else the file is stays (its inode and names, owner,
// mode, access list, attributes). Before its first byte changes the copy is refused (61) when the
// file-size limit or the disk cannot take it: the blocks the copy needs where the file has none
// yet are checked and reserved first. The file's old data where the source has holes is dropped
// first, which frees its blocks. A held signal takes its course once the file is whole. Returns
// the file, which it now owns.
BinaryFile copyIntoFile(BinaryFile& source, const CopyPlan& plan, FileDescriptor existing,
                        const std::string& targetHost, const HeldEndSignals& held,
                        const std::function<void()>& starting);

// The folder of the host path `hostPath` ("." for a bare name, "/" for one in the root).
std::string folderOf(const std::string& hostPath);

// Puts the names of the host folder `folder` on the disk (fsync), so a name just given to a file
// survives a power cut; a folder that cannot be opened, or a file system that keeps nothing to
// flush, is left as it is. Throws RunError when the disk fails to take it.
void syncFolder(const std::string& folder);

}  // namespace platform
