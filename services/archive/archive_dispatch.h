// Recognition of an archive by its content: the readers are tried in an order that lets the
// formats with a firm signature at a fixed place speak first, and the readers that search for a
// header last.
#pragma once

#include "archive_reader.h"

namespace kestrun::archive {

// Lists the archive with the first reader that recognises it; false when none does. libarchive
// is loaded through `libarchive` only when a reader needs it.
bool listAnyArchive(Source& source, const MemberSink& sink, LibarchiveLoader libarchive);
// The same with libarchive as installed.
bool listAnyArchive(Source& source, const MemberSink& sink);

}  // namespace kestrun::archive
