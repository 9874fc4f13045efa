#include "kestrun_archive_services.h"

#include "kestrun.h"

namespace hexcraft {

void KestrunArchiveServices::getFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year) {
  kestrun::GetFileDate(path, month, day, year);
}
void KestrunArchiveServices::getFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second) {
  kestrun::GetFileTime(path, hour, minute, second);
}
void KestrunArchiveServices::findFirst(const std::string& archivePath, const std::string& mask, int16_t& status) {
  kestrun::ArchiveFindFirst(archivePath, mask, status);
}
void KestrunArchiveServices::findNext(int16_t& status) { kestrun::ArchiveFindNext(status); }
void KestrunArchiveServices::entryName(std::string& text, int16_t& length) { kestrun::ArchiveEntryName(text, length); }
void KestrunArchiveServices::entryDate(int16_t& month, int16_t& day, int16_t& year) {
  kestrun::ArchiveEntryDate(month, day, year);
}
void KestrunArchiveServices::entryTime(int16_t& hour, int16_t& minute, int16_t& second) {
  kestrun::ArchiveEntryTime(hour, minute, second);
}
void KestrunArchiveServices::entryCrc(uint32_t& crc) { kestrun::ArchiveEntryCrc(crc); }
void KestrunArchiveServices::entrySizes(int64_t& uncompressed, int64_t& compressed) {
  kestrun::ArchiveEntrySizes(uncompressed, compressed);
}
void KestrunArchiveServices::entryUnknown(int16_t& fields) { kestrun::ArchiveEntryUnknown(fields); }
void KestrunArchiveServices::missingPart(std::string& text, int16_t& length) {
  kestrun::ArchiveMissingPart(text, length);
}
void KestrunArchiveServices::close() { kestrun::ArchiveClose(); }
void KestrunArchiveServices::setProgress(std::function<bool(int64_t)> progress) {
  kestrun::ArchiveSetProgress(std::move(progress));
}

}  // namespace hexcraft
