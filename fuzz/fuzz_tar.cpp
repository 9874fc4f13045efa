// libFuzzer target: the tar readers on arbitrary bytes, through libarchive and the suite's own
// plain tar reader that stands in when libarchive is missing.
#include "fuzz_listing.h"
#include "libarchive_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kestrel::fuzz::listInput(
      [](kestrun::archive::Source& source, const kestrun::archive::MemberSink& sink) {
        return kestrun::archive::listTarFamily(source, sink, kestrun::archive::libarchiveCalls);
      },
      data, size);
  return kestrel::fuzz::listInput(kestrun::archive::listPlainTar, data, size);
}
