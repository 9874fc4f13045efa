#include "archive_reader.h"

namespace kestrun::archive {

bool listZoo(Source&, const MemberSink&) { return false; }

}  // namespace kestrun::archive
