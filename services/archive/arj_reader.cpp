#include "archive_reader.h"

namespace kestrun::archive {

bool listArj(Source&, const MemberSink&) { return false; }

}  // namespace kestrun::archive
