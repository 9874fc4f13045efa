#include "archive_reader.h"

namespace kestrun::archive {

bool listArc(Source&, const MemberSink&) { return false; }

}  // namespace kestrun::archive
