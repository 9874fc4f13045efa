// Recognition of an archive by its content: the readers are tried in an order that lets the
// formats with a firm signature at the start speak first.
#pragma once

#include "archive_reader.h"

namespace kestrun::archive {

// Lists the archive with the first reader that recognises it; false when none does.
bool listAnyArchive(Source& source, const MemberSink& sink);

}  // namespace kestrun::archive
