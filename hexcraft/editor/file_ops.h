// Whole-file work of the hex editor that needs no screen: copying the edited file under a new
// name (Save As) and changing its length (Change Size), with 64-bit positions throughout. The
// host writes themselves are platform's (save_target.h decides what a target is, file_copy.h
// writes it); the editor says which bytes of the page go over the copy.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "binary_file.h"
#include "file_copy.h"
#include "held_file.h"

namespace hexcraft {

// The whole-file commands move data in pieces of this many bytes.
inline constexpr std::size_t kFileChunkBytes = platform::kCopyChunkBytes;

// The number of bytes of a 240-byte page at `pageStart` that lie inside a file of `fileSize`
// bytes: the bytes that may be written back without making the file longer.
std::size_t pageBytesInFile(int64_t fileSize, int64_t pageStart, std::size_t pageLength = 240);

// The bytes of a 240-byte page that were typed over: bit i stands for the page's byte i.
using TypedBytes = std::bitset<240>;

// A run of neighbouring typed bytes: its index in the page and its length.
struct ByteRun {
  std::size_t offset;
  std::size_t length;
};

// The runs of typed bytes among the first `limit` bytes of a page, in order.
std::vector<ByteRun> typedRuns(const TypedBytes& typed, std::size_t limit);

// Opening, following and reopening the edited file: held_file.h (platform).

// Copies `source` (all of it, as it is stored now) to the file named by the DOS-form path
// `target`, with the bytes of `page` that `typed` marks written over the copy at `pageStart`
// (only those among its first pageBytesInFile(fileSize, pageStart) bytes). Untyped bytes of the
// page are not written: the copy keeps what the source holds there, even when another program
// wrote into the source after the page was read. The copy gets exactly the length of `source`, so a longer file of that name loses
// its tail.
//
// How the target gets its new content:
// - A new name: the copy is built in
//   a new file in the target's folder that no other user can open meanwhile (an unnamed file;
//   where the file system has none, a file under a name that cannot be guessed with no rights for
//   the group or others), and takes the name only once it is complete, so a failure half-way
//   (a full disk, say) leaves no file of that name behind. It gets the rights any new file there
//   gets (the umask, or the folder's default access list).
// - An existing file: the bytes go into the file itself, through a symbolic link into the file it
//   points to. Everything else the file is stays: its inode and all its names, owner, group,
//   mode, access list, extended attributes and inode flags, and an editor that has it open sees
//   the new bytes. Before its first byte is changed the copy is refused (61) when the file-size
//   limit or the disk cannot take it: the disk blocks the copy writes where the file has none yet
//   (the source's data and the typed bytes; the source's holes stay holes, the file's old data
//   there is dropped) are checked and reserved first.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and the other signals that end the program (but the faults)
// are held back while the copy is built: one that arrives
// while a new file is built drops it and then takes its course; one that arrives while the
// existing file is written in place takes its course once the file is whole.
//
// `status` is told "Building New File..." once the target is known to be writable and the
// copying begins.
//
// Returns the copy, open for reading and writing (the very file written, whatever its name leads to
// by now), for the editor to go on with.
//
// Throws platform::RunError: the target's open errors (70 read-only, 75 a directory, 76 a
// missing directory, 64 a bad name); 75 for a symbolic link that leads to no file (nothing is
// made through it); 70 for an existing file in a folder that anyone may write and only owners
// may rename in (a sticky /tmp) that belongs neither to this user nor to the folder's owner
// (another user's file, which the copy would be handed to); 55 when the target is the source
// file itself under another spelling; 61 when the file-size limit or the free space is too
// small; 58 when a file of the new name appears while the copy is built; the read and write
// errors of the copy.
platform::BinaryFile saveCopyAs(platform::BinaryFile& source, const std::string& target, std::span<const uint8_t> page,
                                const TypedBytes& typed, int64_t pageStart, int64_t fileSize,
                                const std::function<void(std::string_view)>& status);

// The new size typed into the Change Size prompt: the typed number rounded to the nearest whole
// number (an exact half to the even neighbour). No number gives 0. Throws RunError 6 (Overflow)
// for a number that no file length can hold.
int64_t readSizeAnswer(std::string_view answer);

// Where the page and the cursor stand after the file was cut to `newSize` bytes: a page that
// starts past the new end moves back to end with it (but not before position 1), and a cursor
// whose byte then lies past the end goes to the first cell.
struct PageAfterCut {
  int64_t pageStart;
  int cursorRow;
  int cursorCol;
};
PageAfterCut pageAfterCut(int64_t pageStart, int cursorRow, int cursorCol, int64_t newSize);

}  // namespace hexcraft
