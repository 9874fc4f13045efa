#include "archive_dispatch.h"

#include <array>

namespace kestrun::archive {

bool listAnyArchive(Source& source, const MemberSink& sink) {
  // A ZIP that starts with a local header or an end record is taken first; a ZIP behind a stub
  // comes after the readers with signatures of their own, whose archives may hold a ZIP.
  std::array<uint8_t, 4> lead{};
  const bool zipAtStart = source.readAt(0, lead) == lead.size() && lead[0] == 'P' && lead[1] == 'K' &&
                          ((lead[2] == 3 && lead[3] == 4) || (lead[2] == 5 && lead[3] == 6));
  using Reader = bool (*)(Source&, const MemberSink&);
  const std::array<Reader, 4> firm = {listSevenZip, listRar, listTarFamily, listZoo};
  if (zipAtStart && listZip(source, sink)) return true;
  for (Reader reader : firm) {
    if (reader(source, sink)) return true;
  }
  // ARC's only mark is one byte, so it is tried last of the readers here; then a RAR behind a
  // stub, and the formats read through libarchive.
  for (Reader reader : {listArj, listLzh, listZip, listArc, listRarSfx, listOtherFormats}) {
    if (reader(source, sink)) return true;
  }
  return false;
}

}  // namespace kestrun::archive
