// One archive listing: the members of an archive whose names match a mask, read once when the
// listing opens and then handed out one at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive_reader.h"

namespace kestrun::archive {

class ArchiveListing {
 public:
  // Reads the archive at the host path and keeps the members whose names match the mask
  // (wildcards "*" and "?", case ignored; "*.*" matches every member). A member without a name
  // of its own (a bare compressed stream) is named after the archive, less its last extension.
  // Returns true when a member is current. A missing or unreadable file, or one that is no
  // archive, gives an empty listing and false; nothing is thrown for what the file holds.
  bool open(const std::string& hostPath, const std::string& mask);
  // Moves to the next member; false at the end (and from then on).
  bool next();
  // The current member, or nullptr when there is none.
  const Member* current() const;
  // Ends the listing; harmless when none is open.
  void close();

 private:
  std::vector<Member> members_;
  std::size_t index_ = 0;
};

}  // namespace kestrun::archive
