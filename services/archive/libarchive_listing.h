// Listing through libarchive, for the tar family and for the formats without a reader here.
#pragma once

#include "archive_reader.h"

namespace kestrun::archive {

enum class LibarchiveFormats {
  TarFamily,  // tar, plain or compressed, and a bare compressed stream (one unnamed member)
  Other,      // cabinet, ISO 9660, cpio (also inside RPM), ar, xar
};

// Lists the members libarchive finds in the source; false when it recognises none of the
// formats asked for.
bool listWithLibarchive(Source& source, const MemberSink& sink, LibarchiveFormats formats);

}  // namespace kestrun::archive
