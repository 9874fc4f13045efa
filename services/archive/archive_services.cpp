// The Archive... services of kestrun. Their contract carries one listing at a time between the
// calls, so this module keeps that listing, one for each thread; everything else lives in
// ArchiveListing.
#include <algorithm>
#include <exception>

#include "archive_listing.h"
#include "dos_path.h"
#include "kestrun.h"

namespace kestrun {
namespace {

// The calling thread's listing: threads list archives side by side, each its own.
archive::ArchiveListing& theListing() {
  thread_local archive::ArchiveListing listing;
  return listing;
}

// The calling thread's progress function (ArchiveSetProgress).
ArchiveProgress& theProgress() {
  thread_local ArchiveProgress progress;
  return progress;
}

// The status of a listing without a current member: why it ended.
int16_t endStatus(const archive::ArchiveListing& listing) {
  if (listing.stopped()) return kArchiveListingStopped;
  if (listing.needsLibrary()) return kArchiveNeedsLibrary;
  if (listing.damaged()) return kArchiveDamaged;
  if (listing.cut()) return kArchiveListingCut;
  return 1;
}

constexpr std::size_t kNameText = 80;

}  // namespace

// Status 0 when a member is current; otherwise 1 (no match, an empty archive, a file that is
// no archive the readers know, a missing file and a path that cannot be resolved alike), or
// the status that says why an archive gave no whole member.
void ArchiveFindFirst(const std::string& archivePath, const std::string& mask, int16_t& status) {
  auto& listing = theListing();
  listing.close();
  std::string hostPath;
  try {
    hostPath = platform::hostPathOf(archivePath);
  } catch (const std::exception&) {
    status = 1;
    return;
  }
  status = listing.open(hostPath, mask, theProgress()) ? int16_t{0} : endStatus(listing);
}

void ArchiveSetProgress(ArchiveProgress progress) { theProgress() = std::move(progress); }

void ArchiveFindNext(int16_t& status) {
  auto& listing = theListing();
  status = listing.next() ? int16_t{0} : endStatus(listing);
}

// The whole name, blank-filled to 80 characters when shorter; a longer name is returned whole
// (its length capped at 32,767, the text then holding all of it).
void ArchiveEntryName(std::string& text, int16_t& length) {
  const archive::Member* member = theListing().current();
  // Copied once, into the caller's own buffer (mostly large enough already).
  if (member != nullptr) text.assign(member->name);
  else text.clear();
  const std::size_t size = text.size();
  if (size < kNameText) text.resize(kNameText, ' ');
  length = static_cast<int16_t>(std::min<std::size_t>(size, INT16_MAX));
}

void ArchiveEntryDate(int16_t& month, int16_t& day, int16_t& year) {
  const archive::Member* member = theListing().current();
  month = member != nullptr ? member->month : int16_t{0};
  day = member != nullptr ? member->day : int16_t{0};
  year = member != nullptr ? member->year : int16_t{0};
}

void ArchiveEntryTime(int16_t& hour, int16_t& minute, int16_t& second) {
  const archive::Member* member = theListing().current();
  hour = member != nullptr ? member->hour : int16_t{0};
  minute = member != nullptr ? member->minute : int16_t{0};
  second = member != nullptr ? member->second : int16_t{0};
}

void ArchiveEntryCrc(uint32_t& crc) {
  const archive::Member* member = theListing().current();
  crc = member != nullptr ? member->crc : 0;
}

void ArchiveEntrySizes(int64_t& uncompressed, int64_t& compressed) {
  const archive::Member* member = theListing().current();
  uncompressed = member != nullptr ? member->uncompressed : 0;
  compressed = member != nullptr ? member->compressed : 0;
}

void ArchiveClose() { theListing().close(); }

}  // namespace kestrun
