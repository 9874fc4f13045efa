// libFuzzer target: the zip reader on arbitrary bytes.
#include "fuzz_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return kestrel::fuzz::listInput(kestrun::archive::listZip, data, size);
}
