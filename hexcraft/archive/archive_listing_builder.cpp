#include "archive_listing_builder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <optional>

#include "kestrun.h"
#include "listing_line.h"
#include "run_error.h"

namespace hexcraft {

namespace {

// Runs a step; a run-time error (a memory shortage counting as error 7) leaves it without
// effect and comes back as its number.
template <class Step>
std::optional<int> attempt(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const platform::RunError& e) {
    return e.number();
  } catch (const std::bad_alloc&) {
    return platform::kOutOfMemory;
  }
}

// The last line of a listing that ended with `end`, neither 0 nor 1.
std::string endLine(ArchiveServices& services, int16_t end) {
  switch (end) {
    case kestrun::kArchiveListingCut: return std::string(kListingCut);
    case kestrun::kArchiveDamaged: return std::string(kListingDamaged);
    case kestrun::kArchiveNeedsLibrary: return std::string(kListingNeedsLibrary);
    case kestrun::kArchiveListingStopped: return std::string(kListingStopped);
    case kestrun::kArchiveEncrypted: return std::string(kListingEncrypted);
    case kestrun::kArchivePartMissing: {
      std::string name;
      int16_t length = 0;
      attempt([&] { services.missingPart(name, length); });
      return std::string(kListingPartMissing) + name.substr(0, static_cast<std::size_t>(std::max<int16_t>(length, 0)));
    }
    default: return std::string(kListingEndedEarly) + std::to_string(end) + ")";
  }
}

}  // namespace

std::string listingErrorLine(int errorNumber) {
  return "Error #" + std::to_string(errorNumber) + ", " + platform::errorText(errorNumber);
}

ArchiveStampTexts readArchiveStamp(ArchiveServices& services, const std::string& fullPath) {
  int16_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // Each read goes to its own variables first, so a read that fails half-way shows zeros.
  attempt([&] {
    int16_t m = 0, d = 0, y = 0;
    services.getFileDate(fullPath, m, d, y);
    month = m, day = d, year = y;
  });
  attempt([&] {
    int16_t h = 0, mi = 0, s = 0;
    services.getFileTime(fullPath, h, mi, s);
    hour = h, minute = mi, second = s;
  });
  ArchiveStampTexts texts;
  attempt([&] { texts.date = archiveDateText(month, day, year); });
  attempt([&] { texts.time = timeText(hour, minute, second); });
  return texts;
}

int buildListing(ArchiveServices& services, const std::string& fullPath,
                 const std::function<void(std::string)>& addLine, const ReadingProgress& progress) {
  attempt([&] { addLine(std::string(kListingHeader)); });
  attempt([&] { addLine(std::string(kListingRule)); });

  // The line that tells why a listing ended early, when it did.
  auto addEndLine = [&](int16_t end) {
    if (end == 0 || end == 1) return;
    attempt([&] { addLine(endLine(services, end)); });
  };
  // No member is current unless the services say so.
  int16_t status = 1;
  if (progress.reading) attempt([&] { services.setProgress(progress.reading); });
  if (attempt([&] { services.findFirst(fullPath, "*.*", status); })) status = 1;
  if (progress.reading) attempt([&] { services.setProgress(nullptr); });
  if (progress.done) attempt([&] { progress.done(); });
  int count = 0;
  while (status == 0) {
    MemberFields member;
    attempt([&] {
      std::string text(80, ' ');
      int16_t length = 0;
      services.entryName(text, length);
      member.nameText = std::move(text);
      // A name of 32,767 characters or more comes back whole, its length capped.
      member.nameLength = length == INT16_MAX && member.nameText.size() > INT16_MAX
                              ? static_cast<int>(std::min<std::size_t>(member.nameText.size(), INT_MAX))
                              : length;
    });
    attempt([&] {
      int16_t m = 0, d = 0, y = 0;
      services.entryDate(m, d, y);
      member.month = m, member.day = d, member.year = y;
    });
    attempt([&] {
      int16_t h = 0, mi = 0, s = 0;
      services.entryTime(h, mi, s);
      member.hour = h, member.minute = mi, member.second = s;
    });
    attempt([&] {
      uint32_t crc = 0;
      services.entryCrc(crc);
      member.crc = crc;
    });
    attempt([&] {
      int64_t uncompressed = 0, compressed = 0;
      services.entrySizes(uncompressed, compressed);
      member.uncompressed = uncompressed, member.compressed = compressed;
    });
    attempt([&] {
      int16_t unknown = 0;
      services.entryUnknown(unknown);
      member.crcKnown = (unknown & kestrun::kArchiveNoCrc) == 0;
      member.compressedKnown = (unknown & kestrun::kArchiveNoCompressedSize) == 0;
    });
    attempt([&] { addLine(memberLine(member)); });
    int16_t next = 1;
    if (const auto failed = attempt([&] { services.findNext(next); })) {
      attempt([&] { addLine(listingErrorLine(*failed)); });
      next = 1;
    } else {
      addEndLine(next);
    }
    status = next;
    ++count;
  }
  if (count == 0) {
    attempt([&] { addLine(std::string(kNoFilesFound)); });
    addEndLine(status);
  }
  attempt([&] { services.close(); });
  return count;
}

}  // namespace hexcraft
