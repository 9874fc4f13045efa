// The fields of a tar header record, shared by the tar readers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kestrun::archive {

// A 512-byte record that is a tar header: a name, and a checksum field whose octal digits give
// the sum of the record's bytes with that field counted as blanks.
bool isTarHeader(std::span<const uint8_t> block);

// A numeric field: octal digits (leading blanks, ending at a blank or NUL), or GNU's base-256
// form (top bit of the first byte set). nullopt when it is neither or does not fit 63 bits.
std::optional<int64_t> tarNumber(std::span<const uint8_t> field);

}  // namespace kestrun::archive
