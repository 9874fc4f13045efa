// A client of the installed kestrun library that holds it to what its header promises:
//   - a version it can test at build time and at run time;
//   - a listing belongs to its thread: ArchiveFindNext in a thread without one open gives 2,
//     never the normal end 1, and the listing of the thread that opened it goes on unharmed;
//   - an exception of the client's own thrown by its progress function leaves ArchiveFindFirst
//     unchanged, with nothing left open (the file let go; the sanitizer build checks the memory);
//   - paths are code page 437: a UTF-8 name typed as it stands on disk is not found (76 for a
//     folder on the way), its code page 437 form is.
// usage: kestrun_promises <a ZIP of two members> <a gzip slow to read (over a tenth of a second)>
//        <the host path of a file in a folder named "caf\xC3\xA9">
#include <dirent.h>
#include <kestrun.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#if !defined(KESTRUN_VERSION_NUMBER) || KESTRUN_VERSION_NUMBER < 1020000
#error "kestrun.h gives no version number of 1.20 or later"
#endif

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

std::string dos(const std::string& host) { return "C:" + host; }

int openDescriptors() {
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (::readdir(folder) != nullptr) ++count;
    ::closedir(folder);
  }
  return count;
}

struct ClientError {
  int code;
};

// Lists `archive` with a progress function that throws `thrown`; true when exactly that came
// out of ArchiveFindFirst and the status was left as it was.
template <class Thrown, class Caught>
bool throwsThrough(const std::string& archive, Thrown thrown, bool (*same)(const Caught&)) {
  kestrun::ArchiveSetProgress([thrown](int64_t) -> bool { throw thrown; });
  int16_t status = 99;
  bool caught = false;
  try {
    kestrun::ArchiveFindFirst(dos(archive), "*.*", status);
  } catch (const Caught& e) {
    caught = same(e);
  } catch (...) {
    std::fprintf(stderr, "another exception came out of ArchiveFindFirst\n");
  }
  kestrun::ArchiveSetProgress(nullptr);
  // The listing was ended: nothing is current, and the thread has none open.
  int16_t next = 0;
  kestrun::ArchiveFindNext(next);
  check(next == kestrun::kArchiveListingCut, "after the exception, ArchiveFindNext did not say no listing is open");
  kestrun::ArchiveClose();
  return caught && status == 99;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kestrun_promises <two-member zip> <slow gzip> <file in caf\\xC3\\xA9/>\n");
    return 2;
  }
  const std::string zip = argv[1], slow = argv[2], accented = argv[3];

  // The version.
  check(kestrun::VersionNumber() == KESTRUN_VERSION_NUMBER, "VersionNumber() is not KESTRUN_VERSION_NUMBER");

  // A listing belongs to its thread.
  int16_t status = 1;
  kestrun::ArchiveFindFirst(dos(zip), "*.*", status);
  check(status == 0, "the zip did not list");
  int16_t elsewhere = 0, elsewhereLength = 9;
  std::string elsewhereName;
  std::thread other([&] {
    kestrun::ArchiveFindNext(elsewhere);
    kestrun::ArchiveEntryName(elsewhereName, elsewhereLength);
  });
  other.join();
  check(elsewhere == kestrun::kArchiveListingCut, "ArchiveFindNext in another thread did not give 2");
  check(elsewhere != 1, "ArchiveFindNext in another thread gave the normal end");
  check(elsewhereLength == 0, "another thread saw a current member");
  kestrun::ArchiveFindNext(status);
  check(status == 0, "the opening thread's listing did not go on to its second member");
  kestrun::ArchiveFindNext(status);
  check(status == 1, "the opening thread's listing did not end normally");
  kestrun::ArchiveClose();
  kestrun::ArchiveFindNext(status);
  check(status == kestrun::kArchiveListingCut, "ArchiveFindNext after ArchiveClose did not give 2");

  // The progress function's own exceptions pass through, again and again, leaving nothing open.
  const int descriptors = openDescriptors();
  for (int round = 0; round < 2; ++round) {
    check(throwsThrough<std::runtime_error, std::runtime_error>(
              slow, std::runtime_error("the client's own"),
              [](const std::runtime_error& e) { return std::strcmp(e.what(), "the client's own") == 0; }),
          "a std::runtime_error did not come through unchanged");
    check(throwsThrough<std::bad_alloc, std::bad_alloc>(slow, std::bad_alloc(),
                                                        [](const std::bad_alloc&) { return true; }),
          "a std::bad_alloc did not come through unchanged");
    check(throwsThrough<ClientError, ClientError>(slow, ClientError{42},
                                                  [](const ClientError& e) { return e.code == 42; }),
          "an exception of the client's own type did not come through unchanged");
  }
  check(openDescriptors() == descriptors, "a listing left a file open after its progress function threw");
  // The thread lists as before.
  kestrun::ArchiveFindFirst(dos(zip), "*.*", status);
  check(status == 0, "the zip did not list after the exceptions");
  kestrun::ArchiveClose();

  // Paths are code page 437.
  const std::size_t at = accented.find("caf\xC3\xA9/");
  check(at != std::string::npos, "the third argument does not lie in a folder caf\\xC3\\xA9");
  if (at != std::string::npos) {
    try {
      kestrun::GetFileSize(dos(accented));
      check(false, "a UTF-8 path typed as on disk was found");
    } catch (const kestrun::Error& e) {
      check(e.number() == 76, "a UTF-8 folder name typed as on disk did not give 76");
    }
    std::string cp437 = accented;
    cp437.replace(at, 5, "caf\x82");  // e acute in code page 437
    try {
      check(kestrun::GetFileSize(dos(cp437)) > 0, "the code page 437 path gave no size");
    } catch (const kestrun::Error& e) {
      std::fprintf(stderr, "the code page 437 path failed with %d\n", e.number());
      ++failures;
    }
  }

  std::printf("%s\n", failures == 0 ? "kestrun promises: ok" : "kestrun promises: FAILED");
  return failures == 0 ? 0 : 1;
}
