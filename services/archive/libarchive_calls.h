// The libarchive calls the listing makes, found in the library when an archive is first handed
// to it rather than when a program starts: libarchive and the libraries it brings along (ICU,
// libxml2, nettle and more) cost a program over a millisecond at every start, and most runs of
// the suite (every Clockset run, the Control Center) read no archive.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace kestrun::archive {

struct LibarchiveCalls {
  decltype(&archive_read_new) readNew = nullptr;
  decltype(&archive_read_free) readFree = nullptr;
  decltype(&archive_read_support_filter_gzip) supportFilterGzip = nullptr;
  decltype(&archive_read_support_filter_bzip2) supportFilterBzip2 = nullptr;
  decltype(&archive_read_support_filter_xz) supportFilterXz = nullptr;
  decltype(&archive_read_support_filter_lzma) supportFilterLzma = nullptr;
  decltype(&archive_read_support_filter_lzip) supportFilterLzip = nullptr;
  decltype(&archive_read_support_filter_compress) supportFilterCompress = nullptr;
  decltype(&archive_read_support_filter_zstd) supportFilterZstd = nullptr;
  decltype(&archive_read_support_filter_lz4) supportFilterLz4 = nullptr;
  decltype(&archive_read_support_filter_rpm) supportFilterRpm = nullptr;
  decltype(&archive_read_support_format_tar) supportFormatTar = nullptr;
  decltype(&archive_read_support_format_gnutar) supportFormatGnutar = nullptr;
  decltype(&archive_read_support_format_raw) supportFormatRaw = nullptr;
  decltype(&archive_read_support_format_cab) supportFormatCab = nullptr;
  decltype(&archive_read_support_format_iso9660) supportFormatIso9660 = nullptr;
  decltype(&archive_read_support_format_cpio) supportFormatCpio = nullptr;
  decltype(&archive_read_support_format_ar) supportFormatAr = nullptr;
  decltype(&archive_read_support_format_xar) supportFormatXar = nullptr;
  decltype(&archive_read_set_callback_data) setCallbackData = nullptr;
  decltype(&archive_read_set_read_callback) setReadCallback = nullptr;
  decltype(&archive_read_set_skip_callback) setSkipCallback = nullptr;
  decltype(&archive_read_set_seek_callback) setSeekCallback = nullptr;
  decltype(&archive_read_open1) open1 = nullptr;
  decltype(&archive_read_next_header) nextHeader = nullptr;
  decltype(&archive_read_data_block) dataBlock = nullptr;
  decltype(&archive_format) format = nullptr;
  decltype(&archive_filter_count) filterCount = nullptr;
  decltype(&archive_entry_filetype) entryFiletype = nullptr;
  decltype(&archive_entry_pathname) entryPathname = nullptr;
  decltype(&archive_entry_pathname_utf8) entryPathnameUtf8 = nullptr;
  decltype(&archive_entry_mtime_is_set) entryMtimeIsSet = nullptr;
  decltype(&archive_entry_mtime) entryMtime = nullptr;
  decltype(&archive_entry_size_is_set) entrySizeIsSet = nullptr;
  decltype(&archive_entry_size) entrySize = nullptr;
  decltype(&archive_entry_sparse_count) entrySparseCount = nullptr;
  decltype(&archive_error_string) errorString = nullptr;
};

// The calls, looked up once (libarchive then stays loaded); nullptr when the library or one of
// the calls every listing needs cannot be found. The filters, the formats and a few entry calls
// are looked up one by one and stay nullptr when an older libarchive lacks them: only what
// needs them is lost (a missing filter's compressed tar, a missing format's archives, the
// UTF-8 form of names, the sparse maps).
const LibarchiveCalls* libarchiveCalls();

}  // namespace kestrun::archive
