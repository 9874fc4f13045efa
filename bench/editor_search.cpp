// Runs the hex editor's text search once over a file and prints the position found (or 0). TEXT
// is read as the search prompt's answer ("&H4D 5A" searches for bytes).
// usage: editor_search FILE TEXT [PAGE_START]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "binary_file.h"
#include "run_error.h"
#include "text_search.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: editor_search FILE TEXT [PAGE_START]\n");
    return 2;
  }
  try {
    platform::BinaryFile file(argv[1]);
    const int64_t pageStart = argc > 3 ? std::atoll(argv[3]) : 1;
    const auto found = hexcraft::findPattern(file, file.length(), pageStart, hexcraft::searchPatternOf(argv[2]), {});
    std::printf("%lld\n", static_cast<long long>(found.value_or(0)));
  } catch (const platform::RunError& e) {
    std::fprintf(stderr, "editor_search: %s\n", e.what());
    return 1;
  }
  return 0;
}
