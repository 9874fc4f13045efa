// Whole-file work of the hex editor that needs no screen: copying the edited file under a new
// name (Save As) and changing its length (Change Size), with 64-bit positions throughout.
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

namespace hexcraft {

// The whole-file commands move data in pieces of this many bytes.
inline constexpr std::size_t kFileChunkBytes = 32000;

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

// Opens the DOS-form path `path` for editing: for reading and writing, or for reading only when
// the file may be read but not written (its saves then fail with 70). The handle holds a shared
// advisory lock (flock) on the file. While another program holds an exclusive one (as one that
// replaces the file may), the open waits for it a little and then opens the name again. Throws
// platform::RunError as platform::BinaryFile does.
platform::BinaryFile openForEditing(const std::string& path);

// The error a save reports when the name of the edited file leads elsewhere: 53 (File not found)
// when it leads to no file, 75 (Path/File access error) when to a file that is not followed; the
// file held, and the page, stay for Save As. Nothing is thrown for the other two.
enum class NameLeads;
void requireFollowed(NameLeads leads);

// Where the host name an edited file was opened under leads now.
enum class NameLeads {
  toHeldFile,     // to the file the editor holds open (or it cannot be told: the folder may not be searched)
  toAnotherFile,  // to another file, which is now held instead
  toNothing,      // to no file: the file held stays open, its data readable
  toForeignFile,  // to another file that is not followed (see followName): the file held stays
};
// Makes `held` the file that its host name (held.hostPath(), exactly as it was opened; never the
// DOS form shown, which may lead to another file by now, a case twin or a "~N" alias) leads to
// now: its own user may have replaced the file (renamed another over it as sed -i does, removed
// it and made it again) since it was opened. Another file is followed only when it is a regular
// file of the held file's owner, with no other name, that lies where the held file lay or where
// the name itself says (so reached through no symbolic link that the held file was not reached
// through); it is opened without ever being made, and only as the very file looked at. Any other
// file is toForeignFile, and nothing of it is opened. When the open fails, RunError is thrown and
// `held` stays.
NameLeads followName(platform::BinaryFile& held);

// A second handle on the held file itself, with the shared lock openForEditing takes; the name
// plays no part. Throws RunError.
platform::BinaryFile reopenForEditing(const platform::BinaryFile& held);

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
