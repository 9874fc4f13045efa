// The archive viewer's services as libkestrun provides them.
#pragma once

#include "archive_services.h"

namespace hexcraft {

class KestrunArchiveServices final : public ArchiveServices {
 public:
  void getFileDate(const std::string& path, int16_t& month, int16_t& day, int16_t& year) override;
  void getFileTime(const std::string& path, int16_t& hour, int16_t& minute, int16_t& second) override;
  void findFirst(const std::string& archivePath, const std::string& mask, int16_t& status) override;
  void findNext(int16_t& status) override;
  void entryName(std::string& text, int16_t& length) override;
  void entryDate(int16_t& month, int16_t& day, int16_t& year) override;
  void entryTime(int16_t& hour, int16_t& minute, int16_t& second) override;
  void entryCrc(uint32_t& crc) override;
  void entrySizes(int64_t& uncompressed, int64_t& compressed) override;
  void entryUnknown(int16_t& fields) override;
  void missingPart(std::string& text, int16_t& length) override;
  void close() override;
  void setProgress(std::function<bool(int64_t)> progress) override;
};

}  // namespace hexcraft
