#include "libarchive_calls.h"

#include <dlfcn.h>
#include <optional>

namespace kestrun::archive {

namespace {

// Sets `call` to the function `name` of `library`; false when there is none.
template <typename Function>
bool find(void* library, const char* name, Function& call) {
  void* found = ::dlsym(library, name);
  // A function's address from dlsym, as POSIX defines it.
  call = reinterpret_cast<Function>(found);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  return found != nullptr;
}

std::optional<LibarchiveCalls> load() {
  // By the name the library is installed under, so that the loader looks where it looks for
  // the libraries a program links (never in the current directory).
  void* library = ::dlopen(KESTREL_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  LibarchiveCalls c;
  // The calls no listing can do without.
  const bool needed =
      find(library, "archive_read_new", c.readNew) && find(library, "archive_read_free", c.readFree) &&
      find(library, "archive_read_set_callback_data", c.setCallbackData) &&
      find(library, "archive_read_set_read_callback", c.setReadCallback) &&
      find(library, "archive_read_set_skip_callback", c.setSkipCallback) &&
      find(library, "archive_read_set_seek_callback", c.setSeekCallback) &&
      find(library, "archive_read_open1", c.open1) && find(library, "archive_read_next_header", c.nextHeader) &&
      find(library, "archive_read_data_block", c.dataBlock) && find(library, "archive_format", c.format) &&
      find(library, "archive_filter_count", c.filterCount) &&
      find(library, "archive_entry_filetype", c.entryFiletype) &&
      find(library, "archive_entry_pathname", c.entryPathname) &&
      find(library, "archive_entry_mtime_is_set", c.entryMtimeIsSet) &&
      find(library, "archive_entry_mtime", c.entryMtime) &&
      find(library, "archive_entry_size_is_set", c.entrySizeIsSet) && find(library, "archive_entry_size", c.entrySize);
  if (!needed) {
    ::dlclose(library);
    return std::nullopt;
  }
  // The calls a listing goes without: each one missing loses only what needs it.
  find(library, "archive_read_support_filter_gzip", c.supportFilterGzip);
  find(library, "archive_read_support_filter_bzip2", c.supportFilterBzip2);
  find(library, "archive_read_support_filter_xz", c.supportFilterXz);
  find(library, "archive_read_support_filter_lzma", c.supportFilterLzma);
  find(library, "archive_read_support_filter_lzip", c.supportFilterLzip);
  find(library, "archive_read_support_filter_compress", c.supportFilterCompress);
  find(library, "archive_read_support_filter_zstd", c.supportFilterZstd);
  find(library, "archive_read_support_filter_lz4", c.supportFilterLz4);
  find(library, "archive_read_support_filter_rpm", c.supportFilterRpm);
  find(library, "archive_read_support_format_tar", c.supportFormatTar);
  find(library, "archive_read_support_format_gnutar", c.supportFormatGnutar);
  find(library, "archive_read_support_format_raw", c.supportFormatRaw);
  find(library, "archive_read_support_format_cab", c.supportFormatCab);
  find(library, "archive_read_support_format_iso9660", c.supportFormatIso9660);
  find(library, "archive_read_support_format_cpio", c.supportFormatCpio);
  find(library, "archive_read_support_format_ar", c.supportFormatAr);
  find(library, "archive_read_support_format_xar", c.supportFormatXar);
  find(library, "archive_entry_pathname_utf8", c.entryPathnameUtf8);
  find(library, "archive_entry_sparse_count", c.entrySparseCount);
  find(library, "archive_error_string", c.errorString);
  return c;
}

}  // namespace

const LibarchiveCalls* libarchiveCalls() {
  static const std::optional<LibarchiveCalls> calls = load();
  return calls ? &*calls : nullptr;
}

}  // namespace kestrun::archive
