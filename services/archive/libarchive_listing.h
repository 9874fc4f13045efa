// Listing through libarchive, for the tar family and for the formats without a reader here.
#pragma once

#include <span>

#include "archive_reader.h"

namespace kestrun::archive {

struct LibarchiveCalls;

enum class LibarchiveFormats {
  TarFamily,  // tar, plain or compressed, and a bare compressed stream (one unnamed member)
  Other,      // cabinet, ISO 9660, cpio (also inside RPM), ar, xar
};

// The compressors libarchive undoes for the tar family, known by their first bytes.
enum class Compression { None, Gzip, Bzip2, Xz, Lzma, Lzip, Compress, Zstd, Lz4 };
Compression compressionOf(std::span<const uint8_t> lead);

// Lists the members libarchive finds in the source; false when it recognises none of the
// formats asked for. `calls` is libarchive as loaded (nullptr when it could not be): bytes of a
// compression or a format that needs a missing part are marked so on the source
// (markNeedsLibrary) and count as recognised.
bool listWithLibarchive(Source& source, const MemberSink& sink, LibarchiveFormats formats,
                        const LibarchiveCalls* calls);

}  // namespace kestrun::archive
