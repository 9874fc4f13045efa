// libFuzzer target: the formats read through libarchive (cabinet, ISO 9660, cpio, ar, xar) on
// arbitrary bytes.
#include "fuzz_listing.h"
#include "libarchive_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return kestrel::fuzz::listInput(
      [](kestrun::archive::Source& source, const kestrun::archive::MemberSink& sink) {
        return kestrun::archive::listOtherFormats(source, sink, kestrun::archive::libarchiveCalls);
      },
      data, size);
}
