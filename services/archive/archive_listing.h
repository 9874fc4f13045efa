// One archive listing: the members of an archive whose names match a mask, read once when the
// listing opens and then handed out one at a time.
//
// The members are kept packed: a fixed record of a few dozen bytes each, their names one after
// another in large blocks, so a listing of millions of members costs little more than its names.
// A listing has a budget: at most `maxMembers` members, at most `memoryLimit` bytes for their
// records and names together (a member takes 48 bytes and its name; a million members with
// 200-character paths take about 250 MB), and `countingTime` for unpacking data to count sizes
// and CRCs the format does not store. An archive that asks for more is listed up to the budget
// (past the time, with the format's stored fields where it has them) and the listing says it
// was cut.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive_reader.h"

namespace kestrun::archive {

struct ListingBudget {
  std::size_t maxMembers = 2'000'000;
  std::size_t memoryLimit = std::size_t{512} << 20;
  std::chrono::steady_clock::duration countingTime = std::chrono::seconds(10);
  // How often a listing's progress function is called while the archive is read.
  std::chrono::steady_clock::duration progressEvery = std::chrono::milliseconds(100);
};

class ArchiveListing {
 public:
  ArchiveListing() = default;
  explicit ArchiveListing(ListingBudget budget) : budget_(budget) {}

  // Reads the archive at the host path and keeps the members whose names match the mask
  // (wildcards "*" and "?", case ignored; "*.*" matches every member). A member without a name
  // of its own (a bare compressed stream) is named after the archive, less its last extension.
  // Returns true when a member is current. A missing or unreadable file, or one that is no
  // archive, gives an empty listing and false; nothing is thrown for what the file holds.
  //
  // `progress`, when given, is called every `progressEvery` while the archive is read (the first
  // time after that long), with the count of members kept so far; when it returns false the
  // reading stops, the listing keeps what was read and says it was stopped. An exception it
  // throws leaves open() unchanged, the listing closed and the file let go.
  bool open(const std::string& hostPath, const std::string& mask,
            const std::function<bool(int64_t)>& progress = nullptr);
  // Moves to the next member; false at the end (and from then on).
  bool next();
  // The current member, or nullptr when there is none.
  const Member* current() const;
  // True when the archive held more members than the budget allowed: the listing ends early.
  bool cut() const { return cut_; }
  // True when the listing ended at damage (a member cut off, sizes past the file's end): the
  // members before it are listed, the damaged one is not.
  bool damaged() const { return damaged_; }
  // True when the archive is of a format (or compression) that needs libarchive, or a part of
  // it, that could not be loaded.
  bool needsLibrary() const { return needsLibrary_; }
  // True when the progress function asked the reading to stop.
  bool stopped() const { return stopped_; }
  // True when the archive's headers are encrypted (nothing could be listed).
  bool encrypted() const { return encrypted_; }
  // The file name of the first missing part when the archive is part of a set of volumes whose
  // other parts are not all there; empty otherwise.
  const std::string& missingPart() const { return missingPart_; }
  // How many members the listing holds, and the bytes it keeps for them.
  std::size_t size() const { return records_.size(); }
  std::size_t bytesHeld() const;
  // Ends the listing; harmless when none is open.
  void close();

 private:
  struct Record {
    uint32_t block = 0;   // which name block holds the name
    uint32_t offset = 0;  // where in that block it starts
    uint32_t length = 0;
    uint32_t crc = 0;
    int64_t uncompressed = 0;
    int64_t compressed = 0;
    int16_t stamp[6] = {};  // month, day, year, hour, minute, second
    uint8_t unknown = 0;    // Member::unknown
  };
  bool keep(const Member& member);
  void load(std::size_t index);

  ListingBudget budget_;
  std::deque<Record> records_;
  std::vector<std::string> nameBlocks_;
  std::size_t nameBytes_ = 0;
  std::size_t index_ = 0;
  bool cut_ = false;
  bool damaged_ = false;
  bool needsLibrary_ = false;
  bool stopped_ = false;
  bool encrypted_ = false;
  std::string missingPart_;
  Member current_;
  bool haveCurrent_ = false;
};

}  // namespace kestrun::archive
