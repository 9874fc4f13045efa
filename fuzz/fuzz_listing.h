// The body every fuzz target shares: list the input as an archive of one format, reading every
// field of every member so that the sanitizers see each byte a reader produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "archive_reader.h"
#include "memory_source.h"

namespace kestrel::fuzz {

inline int listInput(bool (*reader)(kestrun::archive::Source&, const kestrun::archive::MemberSink&),
                     const uint8_t* data, std::size_t size) {
  kestrun::archive::MemorySource source{std::span<const uint8_t>(data, size)};
  volatile std::size_t checksum = 0;
  reader(source, [&](kestrun::archive::Member&& m) {
    std::size_t sum = m.name.size();
    for (const char c : m.name) sum += static_cast<unsigned char>(c);
    sum += static_cast<std::size_t>(m.year + m.month + m.day + m.hour + m.minute + m.second);
    sum += m.crc + static_cast<std::size_t>(m.compressed) + static_cast<std::size_t>(m.uncompressed);
    checksum = checksum + sum;
    return true;
  });
  return 0;
}

}  // namespace kestrel::fuzz
