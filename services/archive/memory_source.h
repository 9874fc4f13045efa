// A Source over bytes held in memory (tests, fuzz targets, decoded headers).
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "archive_reader.h"

namespace kestrun::archive {

class MemorySource : public Source {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }

  std::size_t readAt(int64_t offset, std::span<uint8_t> buffer) override {
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes_.size()) return 0;
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t count = std::min(buffer.size(), bytes_.size() - start);
    if (count > 0) std::memcpy(buffer.data(), bytes_.data() + start, count);
    return count;
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace kestrun::archive
