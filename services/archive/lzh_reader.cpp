#include "archive_reader.h"

namespace kestrun::archive {

bool listLzh(Source&, const MemberSink&) { return false; }

}  // namespace kestrun::archive
