// Whole-file work of the hex editor that needs no screen: copying the edited file under a new
// name (Save As) and changing its length (Change Size), with 64-bit positions throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "binary_file.h"

namespace hexcraft {

// The whole-file commands move data in pieces of this many bytes.
inline constexpr std::size_t kFileChunkBytes = 32000;

// The number of bytes of a 240-byte page at `pageStart` that lie inside a file of `fileSize`
// bytes: the bytes that may be written back without making the file longer.
std::size_t pageBytesInFile(int64_t fileSize, int64_t pageStart, std::size_t pageLength = 240);

// Copies `source` (all of it, as it is stored) to the file named by the DOS-form path `target`,
// with the first pageBytesInFile(fileSize, pageStart) bytes of `page` written over the copy at
// `pageStart`. The copy gets exactly the length of `source`, so a longer file of that name loses
// its tail.
//
// The copy is built in a new file beside the target and takes the target's name only once it is
// complete, so a failure half-way (a full disk, say) leaves an existing target as it was and no
// file of that name behind when there was none. `status` is told "Building New File..." once
// the target is known to be writable and the copying begins.
//
// Throws platform::RunError: the target's open errors (70 read-only, 75 a directory, 76 a
// missing directory, 64 a bad name); 55 when the target names the source file itself under
// another spelling; the read and write errors of the copy (61 on a full disk).
void saveCopyAs(platform::BinaryFile& source, const std::string& target, std::span<const uint8_t> page,
                int64_t pageStart, int64_t fileSize, const std::function<void(std::string_view)>& status);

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
