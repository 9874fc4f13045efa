// The Archive... services of kestrun. Their contract carries one listing at a time between the
// calls, so this module keeps that listing, one for each thread; everything else lives in
// ArchiveListing.
#include <algorithm>
#include <exception>

#include "archive_listing.h"
#include "dos_path.h"
#include "kestrun.h"
#include "member_text.h"

namespace kestrun {
namespace {

// The calling thread's listing: threads list archives side by side, each its own. `open` from
// ArchiveFindFirst to ArchiveClose: a thread that has none open gets no normal end.
struct ThreadListing {
  archive::ArchiveListing listing;
  bool open = false;
};

ThreadListing& theThreadListing() {
  thread_local ThreadListing listing;
  return listing;
}

archive::ArchiveListing& theListing() { return theThreadListing().listing; }

// The calling thread's progress function (ArchiveSetProgress).
ArchiveProgress& theProgress() {
  thread_local ArchiveProgress progress;
  return progress;
}

// The status of a listing without a current member: why it ended.
int16_t endStatus(const archive::ArchiveListing& listing) {
  if (listing.stopped()) return kArchiveListingStopped;
  if (listing.needsLibrary()) return kArchiveNeedsLibrary;
  if (!listing.missingPart().empty()) return kArchivePartMissing;
  if (listing.encrypted()) return kArchiveEncrypted;
  if (listing.damaged()) return kArchiveDamaged;
  if (listing.cut()) return kArchiveListingCut;
  return 1;
}

constexpr std::size_t kNameText = 80;

// A name as the services give one: blank-filled to 80 characters when shorter, whole when
// longer, its length capped at 32,767.
void giveName(const std::string& name, std::string& text, int16_t& length) {
  text = name;
  if (text.size() < kNameText) text.resize(kNameText, ' ');
  length = static_cast<int16_t>(std::min<std::size_t>(name.size(), INT16_MAX));
}

}  // namespace

// Status 0 when a member is current; otherwise 1 (no match, an empty archive, a file that is
// no archive the readers know, a missing file and a path that cannot be resolved alike), or
// the status that says why an archive gave no whole member.
void ArchiveFindFirst(const std::string& archivePath, const std::string& mask, int16_t& status) {
  auto& thread = theThreadListing();
  thread.listing.close();
  thread.open = true;
  std::string hostPath;
  try {
    hostPath = platform::hostPathOf(archivePath);
  } catch (const std::exception&) {
    status = 1;
    return;
  }
  bool current = false;
  try {
    current = thread.listing.open(hostPath, mask, theProgress());
  } catch (...) {
    thread.open = false;  // what the progress function threw: the listing is closed
    throw;
  }
  status = current ? int16_t{0} : endStatus(thread.listing);
}

int32_t VersionNumber() { return KESTRUN_VERSION_NUMBER; }

void ArchiveSetProgress(ArchiveProgress progress) { theProgress() = std::move(progress); }

void ArchiveFindNext(int16_t& status) {
  auto& thread = theThreadListing();
  if (!thread.open) {
    status = kArchiveListingCut;
    return;
  }
  status = thread.listing.next() ? int16_t{0} : endStatus(thread.listing);
}

void ArchiveMissingPart(std::string& text, int16_t& length) {
  // A host file name, shown as the names of members of unknown encoding are.
  giveName(archive::unknownNameToCp437(theListing().missingPart()), text, length);
}

void ArchiveEntryUnknown(int16_t& fields) {
  const archive::Member* member = theListing().current();
  fields = 0;
  if (member == nullptr) return;
  if ((member->unknown & archive::kUnknownCrc) != 0) fields |= kArchiveNoCrc;
  if ((member->unknown & archive::kUnknownCompressed) != 0) fields |= kArchiveNoCompressedSize;
}

// The whole name, blank-filled to 80 characters when shorter; a longer name is returned whole
// (its length capped at 32,767, the text then holding all of it).
void ArchiveEntryName(std::string& text, int16_t& length) {
  const archive::Member* member = theListing().current();
  giveName(member != nullptr ? member->name : std::string(), text, length);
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

void ArchiveClose() {
  auto& thread = theThreadListing();
  thread.listing.close();
  thread.open = false;
}

}  // namespace kestrun
