#include "archive_dispatch.h"

#include <array>

#include "libarchive_calls.h"

namespace kestrun::archive {

bool listAnyArchive(Source& source, const MemberSink& sink, LibarchiveLoader libarchive) {
  // A ZIP that starts with a local header or an end record is taken first.
  std::array<uint8_t, 4> lead{};
  const bool zipAtStart = source.readAt(0, lead) == lead.size() && lead[0] == 'P' && lead[1] == 'K' &&
                          ((lead[2] == 3 && lead[3] == 4) || (lead[2] == 5 && lead[3] == 6));
  if (zipAtStart && listZip(source, sink)) return true;
  // Then the formats whose signature stands at a fixed place: 7z, RAR, tar (its checksum) and
  // the compressors, ZOO, and the containers libarchive reads (ISO 9660, cab, cpio, ar, xar,
  // RPM). A container often holds archives of other kinds, which must not be taken for it.
  if (listSevenZip(source, sink) || listRar(source, sink) || listTarFamily(source, sink, libarchive) ||
      listZoo(source, sink)) {
    return true;
  }
  const bool container = hasContainerSignature(source);
  if (container && listOtherFormats(source, sink, libarchive)) return true;
  // Last the readers that search for their header: ARJ and LZH scan the first bytes, the ZIP
  // end record is searched from the end (a ZIP behind a stub), ARC's only mark is one byte; then
  // a RAR behind a stub, and what else libarchive reads.
  using Reader = bool (*)(Source&, const MemberSink&);
  for (Reader reader : {listArj, listLzh, listZip, listArc, listRarSfx}) {
    if (reader(source, sink)) return true;
  }
  return !container && listOtherFormats(source, sink, libarchive);
}

bool listAnyArchive(Source& source, const MemberSink& sink) { return listAnyArchive(source, sink, libarchiveCalls); }

}  // namespace kestrun::archive
