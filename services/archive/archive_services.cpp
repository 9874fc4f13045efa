// The Archive... services of kestrun. (No reader yet: every listing is empty.)
#include "kestrun.h"

namespace kestrun {

void ArchiveFindFirst(const std::string&, const std::string&, int16_t& status) { status = 1; }
void ArchiveFindNext(int16_t& status) { status = 1; }
void ArchiveEntryName(std::string& text, int16_t& length) { text.clear(); length = 0; }
void ArchiveEntryDate(int16_t& month, int16_t& day, int16_t& year) { month = day = year = 0; }
void ArchiveEntryTime(int16_t& hour, int16_t& minute, int16_t& second) { hour = minute = second = 0; }
void ArchiveEntryCrc(uint32_t& crc) { crc = 0; }
void ArchiveEntrySizes(int64_t& uncompressed, int64_t& compressed) { uncompressed = compressed = 0; }
void ArchiveClose() {}

}  // namespace kestrun
