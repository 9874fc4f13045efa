// The archive readers behind the Archive... services: each recognises its format by content and
// lists the members from the directory structures, never unpacking anything to disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kestrun::archive {

struct LibarchiveCalls;
// Gives libarchive's calls, loading it the first time (nullptr when it cannot be loaded):
// libarchiveCalls() of libarchive_calls.h, or another for tests.
using LibarchiveLoader = const LibarchiveCalls* (*)();

// One member as the listing shows it. The stamp is local time; the year has four digits.
// A format with a 16-bit CRC stores it in the low 16 bits.
struct Member {
  std::string name;  // code page 437 text (names stored as UTF-8 are converted; others kept)
  int16_t month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
  uint32_t crc = 0;
  int64_t uncompressed = 0;
  int64_t compressed = 0;
  // The figures the archive holds no true value for (kUnknownCrc, kUnknownCompressed): the
  // field above is 0 then.
  uint8_t unknown = 0;
};
constexpr uint8_t kUnknownCrc = 1;
constexpr uint8_t kUnknownCompressed = 2;

// Read-only random access to the archive's bytes. Readers never trust a stored size or count
// beyond what size() allows.
//
// A source also carries the time allowed for work that the format's own fields can stand in
// for: unpacking data only to count its real size or compute a CRC the format does not store.
// Past that deadline a reader takes the stored fields (gzip) or ends its listing (a compressed
// tar, whose later members cannot be reached without unpacking, says so through
// markCutByTime()), so a compression bomb cannot hold the listing without end.
class Source {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Source() = default;
  virtual int64_t size() const = 0;
  // Reads up to buffer.size() bytes at the 0-based offset; returns the count read (short at the end).
  virtual std::size_t readAt(int64_t offset, std::span<uint8_t> buffer) = 0;

  // A set of volumes read as one holds its parts one after another, numbered from 0 in the
  // set's own order (ZIP's disk numbers, RAR's volumes): part i starts at partStart(i) and is
  // partSize(i) bytes long (0 for a part that is missing). A single file is part 0, the only one.
  virtual std::size_t parts() const { return 1; }
  virtual int64_t partStart(std::size_t part) const { return part == 0 ? 0 : size(); }
  virtual int64_t partSize(std::size_t part) const { return part == 0 ? size() : 0; }
  // The file name (no folder) of part i of the set, also of one past those there (the name it
  // would have); empty for a single file.
  virtual std::string partName(std::size_t part) const {
    (void)part;
    return {};
  }

  void setDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  // A check the reader's long loops make too: true when the listing is to stop now (the user
  // asked so), which counts as the deadline having passed.
  void setInterrupt(std::function<bool()> interrupt) { interrupt_ = std::move(interrupt); }
  bool pastDeadline() const { return (deadline_ && Clock::now() >= *deadline_) || (interrupt_ && interrupt_()); }
  // A listing that ended before the archive's end because the deadline passed.
  void markCutByTime() { cutByTime_ = true; }
  bool cutByTime() const { return cutByTime_; }
  // A listing that ended at damage: a member whose data or header ends early, or stated sizes
  // that run past the file. The members before it were whole and are listed; the damaged one is
  // not (its CRC and sizes would be those of the bytes that happen to be there).
  void markDamaged() { damaged_ = true; }
  bool damaged() const { return damaged_; }
  // The bytes are of a format (or a compression) that only libarchive reads, and libarchive,
  // or the part of it that format needs, could not be loaded.
  void markNeedsLibrary() { needsLibrary_ = true; }
  bool needsLibrary() const { return needsLibrary_; }
  // The archive's headers are encrypted: its names cannot be read without the password.
  void markEncrypted() { encrypted_ = true; }
  bool encrypted() const { return encrypted_; }
  // The archive is a part of a set of volumes, and the part of this file name (no folder) is
  // missing beside it.
  void markPartMissing(std::string name) {
    if (missingPart_.empty()) missingPart_ = std::move(name);
  }
  const std::string& missingPart() const { return missingPart_; }

 private:
  std::optional<Clock::time_point> deadline_;
  std::function<bool()> interrupt_;
  bool cutByTime_ = false;
  bool damaged_ = false;
  bool needsLibrary_ = false;
  bool encrypted_ = false;
  std::string missingPart_;
};

// Receives each member in archive order; returns false to stop the listing early.
using MemberSink = std::function<bool(Member&&)>;

// Each reader returns true when the content is of its format (even if the listing then stops at
// damage or encryption, having given what it could read), false when it is not its format.
bool listZip(Source& source, const MemberSink& sink);
// The disk a ZIP's end record says it lies on: 0 for a whole archive, N for the last part of a
// set split into N + 1 parts; nullopt when the bytes hold no end record.
std::optional<uint32_t> zipEndRecordDisk(Source& source);
bool listSevenZip(Source& source, const MemberSink& sink);
bool listRar(Source& source, const MemberSink& sink);  // RAR 4 and RAR 5
// Tar, plain or compressed, and gzip alone. Plain tar is read by listPlainTar when libarchive
// (or its tar reader) is missing.
bool listTarFamily(Source& source, const MemberSink& sink, LibarchiveLoader libarchive);
// Plain tar (ustar, GNU and pax names and sizes) without libarchive.
bool listPlainTar(Source& source, const MemberSink& sink);
bool listArj(Source& source, const MemberSink& sink);
bool listLzh(Source& source, const MemberSink& sink);  // header levels 0, 1, 2
bool listArc(Source& source, const MemberSink& sink);  // ARC and PAK
bool listZoo(Source& source, const MemberSink& sink);
// Through libarchive, for formats no reader here knows: cabinet, ISO 9660, cpio (newc, odc and
// the payload of RPM packages), ar (Debian packages), xar; the CRC-32 computed over the data.
// Bytes with one of these formats' signatures at its fixed place count as recognised also when
// libarchive cannot read them; the source is then marked as needing it.
bool listOtherFormats(Source& source, const MemberSink& sink, LibarchiveLoader libarchive);
// The formats above whose signature stands at a fixed place: ISO 9660 ("CD001" at 32769), cab
// ("MSCF" at 0), cpio (its magic numbers at 0), ar ("!<arch>" at 0), xar, RPM.
bool hasContainerSignature(Source& source);
// A RAR behind an executable stub (a self-extractor): the first RAR signature in the first
// 2 MiB that a main header follows.
bool listRarSfx(Source& source, const MemberSink& sink);

}  // namespace kestrun::archive
