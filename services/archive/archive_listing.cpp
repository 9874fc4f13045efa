#include "archive_listing.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <new>

#include "archive_dispatch.h"
#include "dir_search.h"
#include "file_source.h"
#include "member_text.h"
#include "volume_set.h"

namespace kestrun::archive {
namespace {

// Names are packed into blocks of this size; a longer name gets a block of its own.
constexpr std::size_t kNameBlock = std::size_t{1} << 20;

bool matchesEverything(const std::string& mask) { return mask.empty() || mask == "*" || mask == "*.*"; }

// "BIG.BIN.xz" -> "BIG.BIN"; "data.tgz" -> "data.tar".
std::string nameFromArchive(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  std::string base = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  // A dot in first place is part of the name, so ".gz" stays whole instead of becoming empty.
  if (dot != std::string::npos && dot > 0) {
    std::string extension = base.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    base.erase(dot);
    if (extension.size() >= 2 && extension[0] == 't' && extension != "tar") base += ".tar";
  }
  return unknownNameToCp437(base);
}

}  // namespace

std::size_t ArchiveListing::bytesHeld() const {
  std::size_t blocks = 0;
  for (const auto& block : nameBlocks_) blocks += block.capacity();
  return records_.size() * sizeof(Record) + blocks;
}

// Adds one member unless that would take the listing past its budget.
bool ArchiveListing::keep(const Member& member) {
  const std::size_t count = records_.size() + 1;
  const std::size_t allowed = budget_.memoryLimit;
  const std::size_t length = member.name.size();
  const bool newBlock = nameBlocks_.empty() || nameBlocks_.back().size() + length > nameBlocks_.back().capacity();
  const std::size_t blockBytes = newBlock ? std::max(kNameBlock, length) : 0;
  if (count > budget_.maxMembers || length > std::numeric_limits<uint32_t>::max() ||
      count * sizeof(Record) + nameBytes_ + blockBytes > allowed) {
    cut_ = true;
    return false;
  }
  if (newBlock) {
    nameBlocks_.emplace_back();
    nameBlocks_.back().reserve(blockBytes);
    nameBytes_ += blockBytes;
  }
  Record record;
  record.block = static_cast<uint32_t>(nameBlocks_.size() - 1);
  record.offset = static_cast<uint32_t>(nameBlocks_.back().size());
  record.length = static_cast<uint32_t>(length);
  record.crc = member.crc;
  record.uncompressed = member.uncompressed;
  record.compressed = member.compressed;
  record.stamp[0] = member.month;
  record.stamp[1] = member.day;
  record.stamp[2] = member.year;
  record.stamp[3] = member.hour;
  record.stamp[4] = member.minute;
  record.stamp[5] = member.second;
  record.unknown = member.unknown;
  nameBlocks_.back() += member.name;
  records_.push_back(record);
  return true;
}

void ArchiveListing::load(std::size_t index) {
  haveCurrent_ = index < records_.size();
  if (!haveCurrent_) return;
  const Record& r = records_[index];
  current_.name.assign(nameBlocks_[r.block], r.offset, r.length);
  current_.crc = r.crc;
  current_.uncompressed = r.uncompressed;
  current_.compressed = r.compressed;
  current_.month = r.stamp[0];
  current_.day = r.stamp[1];
  current_.year = r.stamp[2];
  current_.hour = r.stamp[3];
  current_.minute = r.stamp[4];
  current_.second = r.stamp[5];
  current_.unknown = r.unknown;
}

bool ArchiveListing::open(const std::string& hostPath, const std::string& mask,
                          const std::function<bool(int64_t)>& progress) {
  close();
  const bool all = matchesEverything(mask);
  // Asks the progress function whether to go on, at most once every progressEvery. What it
  // throws is the caller's: kept, the reading stops, and it is thrown again once the readers
  // (libarchive's C frames among them) are left behind.
  auto lastReport = Source::Clock::now();
  std::exception_ptr thrown;
  auto stopNow = [&] {
    if (!progress || stopped_) return stopped_;
    const auto now = Source::Clock::now();
    if (now - lastReport < budget_.progressEvery) return false;
    lastReport = now;
    try {
      stopped_ = !progress(static_cast<int64_t>(records_.size()));
    } catch (...) {
      thrown = std::current_exception();
      stopped_ = true;
    }
    return stopped_;
  };
  try {
    const std::unique_ptr<Source> opened = openArchiveSource(hostPath);
    Source& source = *opened;
    source.setDeadline(Source::Clock::now() + budget_.countingTime);
    source.setInterrupt(stopNow);
    listAnyArchive(source, [&](Member&& member) {
      if (stopNow()) return false;
      if (member.name.empty()) member.name = nameFromArchive(hostPath);
      if (!all && !platform::wildcardMatch(mask, member.name)) return true;
      return keep(member);
    });
    if (source.cutByTime() && !stopped_) cut_ = true;
    damaged_ = source.damaged();
    needsLibrary_ = source.needsLibrary();
    encrypted_ = source.encrypted();
    missingPart_ = source.missingPart();
  } catch (const std::bad_alloc&) {
    // Memory ran out before the budget did: what was kept is listed, and the listing is cut.
    cut_ = true;
  } catch (const std::exception&) {
    // The members read before the failure stay listed.
  }
  if (thrown) {
    close();
    std::rethrow_exception(thrown);
  }
  load(0);
  return haveCurrent_;
}

bool ArchiveListing::next() {
  // Stops at the record count, so further calls keep giving false.
  if (index_ < records_.size()) ++index_;
  load(index_);
  return haveCurrent_;
}

const Member* ArchiveListing::current() const { return haveCurrent_ ? &current_ : nullptr; }

void ArchiveListing::close() {
  records_ = {};
  nameBlocks_ = {};
  nameBytes_ = 0;
  index_ = 0;
  cut_ = false;
  damaged_ = false;
  needsLibrary_ = false;
  stopped_ = false;
  encrypted_ = false;
  missingPart_.clear();
  current_ = Member{};
  haveCurrent_ = false;
}

}  // namespace kestrun::archive
