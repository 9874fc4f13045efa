// The archive corpus: test archives with the listings they must give (expected.tsv), in the folder
// the build was configured with (KESTREL_ARCHIVE_CORPUS, empty when there is none). A test that
// reads it skips with kNoCorpus when the folder or the file it needs is not there.
#pragma once

#include <filesystem>

namespace kestrun::archive {

inline constexpr const char* kNoCorpus = "archive corpus not found; configure with -DKESTREL_ARCHIVE_CORPUS=<folder>";

inline std::filesystem::path corpusDir() { return KESTREL_ARCHIVE_CORPUS; }

// True when the build has a corpus and it holds `file`, a path relative to the corpus folder or a
// path in it (the folder itself when empty).
inline bool corpusHas(const std::filesystem::path& file = {}) {
  return !corpusDir().empty() && std::filesystem::exists(corpusDir() / file);
}

}  // namespace kestrun::archive
