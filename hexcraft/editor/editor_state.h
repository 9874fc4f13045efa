// The hex editor's module state: the file being edited, the page of 240 bytes read from it, the
// cursor cell inside the page and the flag of typed changes. It lives as long as the program, so
// the cursor cell and the last search text carry over from one opened file to the next.
//
// Positions are 1-based and 64 bits wide, so files past 2 GiB show their true size and are
// edited at the right places.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_file.h"

namespace hexcraft {

struct EditorState {
  static constexpr int kRows = 15;
  static constexpr int kCols = 16;
  static constexpr int kPageSize = kRows * kCols;  // 240

  std::string editPath;                        // full path of the file, upper case
  platform::BinaryFile editFile;               // editPath, open for reading and writing while the window is loaded
  int64_t fileSize = 0;                        // the file's length as the editor knows it
  int64_t pageStart = 1;                       // file position of the page's first byte (any value from 1 up)
  std::array<uint8_t, kPageSize> pageBytes{};  // the page; the bytes past the end of the file are no file data
  // How many bytes from the page's start hold what the file had when the page was read: all of
  // them after a good read, none after a read that failed. Bytes past them are never written.
  std::size_t pageHeld = kPageSize;
  // The page's bytes typed over since the page was read or saved: only they are written back, so
  // that bytes another program wrote into the file meanwhile stay.
  std::bitset<kPageSize> pageTyped;
  int cursorCol = 0;           // 0..15
  int cursorRow = 0;           // 0..14
  bool blockChanged = false;   // a character was typed since the page was read or saved
  std::string displayTable;    // 256 entries: the character the character box shows for a byte
  std::string lastSearchText;  // the text of the previous search

  // The cursor byte's index in the page and its file position.
  int cursorIndex() const { return kCols * cursorRow + cursorCol; }
  int64_t cursorPosition() const { return pageStart + cursorIndex(); }
  // A cell is valid when its byte lies in the file.
  bool cellValid(int row, int col) const { return pageStart + kCols * row + col <= fileSize; }
  bool cursorValid() const { return cellValid(cursorRow, cursorCol); }
  // The last file position whose byte the page holds: the end of the file, or earlier when the
  // page could not be read.
  int64_t pageDataEnd() const {
    const int64_t held = pageStart + static_cast<int64_t>(pageHeld) - 1;
    return held < fileSize ? held : fileSize;
  }
};

}  // namespace hexcraft
