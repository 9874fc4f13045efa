// libFuzzer target: the rar reader on arbitrary bytes.
#include "fuzz_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return kestrel::fuzz::listInput(kestrun::archive::listRar, data, size);
}
