// A client of the installed kestrun library: built against an installed tree through
// find_package(kestrun) or pkg-config, it uses a few services and catches a failure through the
// public error type alone.
#include <kestrun.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrun_client <missing host file>\n");
    return 2;
  }
  int failures = 0;
  const std::string duration = kestrun::FormatDuration(3725);
  if (duration != "1 hour, 2 minutes, 5 seconds") {
    std::fprintf(stderr, "FormatDuration gave \"%s\"\n", duration.c_str());
    ++failures;
  }
  try {
    kestrun::GetFileSize(argv[1]);
    std::fprintf(stderr, "GetFileSize of a missing file did not fail\n");
    ++failures;
  } catch (const kestrun::Error& e) {
    if (e.number() != 53 || std::strcmp(e.text(), "File not found") != 0) {
      std::fprintf(stderr, "GetFileSize failed with %d \"%s\"\n", e.number(), e.text());
      ++failures;
    }
  }
  std::printf("%s\n", failures == 0 ? "kestrun client: ok" : "kestrun client: FAILED");
  return failures == 0 ? 0 : 1;
}
