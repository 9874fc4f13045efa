// What the archive viewer asks of the run-time module: the archive file's own stamp and the
// listing of its members. An interface, so the viewer's load can be run against services that
// fail on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace hexcraft {

class ArchiveServices {
 public:
  virtual ~ArchiveServices() = default;
  virtual void getFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year) = 0;
  virtual void getFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second) = 0;
  virtual void findFirst(const std::string& archivePath, const std::string& mask, int16_t& status) = 0;
  virtual void findNext(int16_t& status) = 0;
  virtual void entryName(std::string& text, int16_t& length) = 0;
  virtual void entryDate(int16_t& month, int16_t& day, int16_t& year) = 0;
  virtual void entryTime(int16_t& hour, int16_t& minute, int16_t& second) = 0;
  virtual void entryCrc(uint32_t& crc) = 0;
  virtual void entrySizes(int64_t& uncompressed, int64_t& compressed) = 0;
  // Which of the member's figures the archive holds none of (kestrun::kArchiveNoCrc,
  // kArchiveNoCompressedSize); services that cannot tell say 0.
  virtual void entryUnknown(int16_t& fields) { fields = 0; }
  // The file name of the part of a set of volumes that is missing, after the status said so.
  virtual void missingPart(std::string& text, int16_t& length) {
    text.clear();
    length = 0;
  }
  virtual void close() = 0;
  // The function called now and then while findFirst reads the archive, with the count of
  // members so far; false from it stops the reading. Services that cannot report ignore it.
  virtual void setProgress(std::function<bool(int64_t)> progress) { (void)progress; }
};

}  // namespace hexcraft
