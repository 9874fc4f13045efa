#include "dir_name_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "dos_path.h"

namespace platform {

namespace {

struct DirKey {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameKey(const DirKey& a, const DirKey& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified) &&
         sameTime(a.changed, b.changed);
}

DirKey keyOf(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

// Is `stamp` earlier than `limit`?
bool before(const timespec& stamp, const timespec& limit) {
  return stamp.tv_sec < limit.tv_sec || (stamp.tv_sec == limit.tv_sec && stamp.tv_nsec < limit.tv_nsec);
}

timespec minus(const timespec& moment, std::chrono::nanoseconds span) {
  constexpr long kNano = 1'000'000'000;
  const auto total = span.count();
  timespec out{};
  out.tv_sec = moment.tv_sec - static_cast<time_t>(total / kNano);
  out.tv_nsec = moment.tv_nsec - static_cast<long>(total % kNano);
  if (out.tv_nsec < 0) {
    out.tv_nsec += kNano;
    --out.tv_sec;
  }
  return out;
}

struct DirCloser {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// What the host says of a file system's stamps and changes.
struct FileSystemKind {
  bool changesAllSeenHere = false;  // every change passes through this machine's kernel
  bool fineStamps = false;          // stamped in nanoseconds from the kernel's clock
};

FileSystemKind fileSystemKind(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return {};
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
      return {true, true};
    case 0x2FC12FC1:  // zfs
    case 0x794C7630:  // overlayfs
    case 0x4D44:      // FAT
    case 0x2011BAB0:  // exFAT
      return {true, false};
    default: return {};
  }
}

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

}  // namespace

bool NameIndex::build(const std::vector<std::string>& names) {
  if (names.size() >= UINT32_MAX / 2) throw std::length_error("directory too large to index");
  std::size_t size = 16;
  while (size < names.size() * 2) size *= 2;
  slots_.assign(size, Slot{});
  const std::size_t mask = size - 1;
  bool distinct = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t hash = std::hash<std::string_view>{}(names[i]);
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.position == 0) {
        slot = {tag, static_cast<uint32_t>(i + 1)};
        break;
      }
      if (slot.tag == tag && names[slot.position - 1] == names[i]) {  // the first of equal names stays
        distinct = false;
        break;
      }
    }
  }
  return distinct;
}

std::optional<std::size_t> NameIndex::find(const std::vector<std::string>& names, std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  const std::size_t hash = std::hash<std::string_view>{}(name);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.position == 0) return std::nullopt;
    if (slot.tag == tag && names[slot.position - 1] == name) return slot.position - 1;
  }
}

std::optional<std::size_t> DirNameCache::Listing::indexOfHost(std::string_view hostName) const {
  std::call_once(byHostMade_, [this] { byHost_.build(hostNames); });
  return byHost_.find(hostNames, hostName);
}

std::optional<std::size_t> DirNameCache::Listing::indexOfVisible(std::string_view visibleName) const {
  // Only a guess, checked against the name; threads sharing the listing may each move it.
  const std::size_t last = lastFound_.load(std::memory_order_relaxed);
  if (last < visible.size() && visible[last] == visibleName) return last;
  if (last + 1 < visible.size() && visible[last + 1] == visibleName) {
    lastFound_.store(last + 1, std::memory_order_relaxed);
    return last + 1;
  }
  const auto at = byVisible.find(visible, visibleName);
  if (!at) return std::nullopt;
  lastFound_.store(*at, std::memory_order_relaxed);
  return at;
}

struct DirNameCache::Kept {
  std::string path;  // the path the listing was read under
  DirKey key;
  std::chrono::nanoseconds settle{};  // the settle time of its file system
  int watch = -1;                     // the watch that keeps a listing not yet settled current, -1 for a settled one
  std::shared_ptr<const Listing> listing;
};

DirNameCache::DirNameCache(std::chrono::nanoseconds settleTime, std::chrono::nanoseconds fineSettleTime,
                           std::size_t capacity, bool watch)
    : settleTime_(settleTime),
      fineSettleTime_(fineSettleTime),
      capacity_(std::max<std::size_t>(capacity, 1)),
      watch_(watch) {}

DirNameCache::~DirNameCache() {
  if (events_ >= 0) ::close(events_);
}

void DirNameCache::takeEvents() {
  const bool watching = std::any_of(kept_.begin(), kept_.end(), [](const Kept& k) { return k.watch >= 0; });
  if (events_ < 0 || !watching) return;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(events_, buffer, sizeof buffer);
    if (got <= 0) break;  // EAGAIN: nothing more has happened
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events may have been lost: no watched listing can be trusted.
      const bool lost = (event->mask & IN_Q_OVERFLOW) != 0;
      std::erase_if(kept_, [&](const Kept& k) { return k.watch >= 0 && (lost || k.watch == event->wd); });
    }
  }
  dropUnusedWatches();
}

void DirNameCache::dropUnusedWatches() {
  std::erase_if(watches_, [&](int wd) {
    if (std::any_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.watch == wd; })) return false;
    ::inotify_rm_watch(events_, wd);
    return true;
  });
}

std::shared_ptr<const DirNameCache::Listing> DirNameCache::current(const std::string& hostDir, int& error,
                                                                   bool onlyKept) {
  if (onlyKept) {
    const std::lock_guard lock(mutex_);
    if (std::none_of(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.path == hostDir; })) return nullptr;
  }
  return currentKept(hostDir, error, onlyKept);
}

std::shared_ptr<const DirNameCache::Listing> DirNameCache::currentKept(const std::string& hostDir, int& error,
                                                                       bool onlyKept) {
  struct stat st {};
  // The current directory is looked at without a name to look up: the same answer, sooner.
  const int looked = hostDir == "." ? ::fstatat(AT_FDCWD, "", &st, AT_EMPTY_PATH) : ::stat(hostDir.c_str(), &st);
  if (looked != 0) {
    error = errno;
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = ENOTDIR;
    return nullptr;
  }
  const DirKey now = keyOf(st);
  {
    const std::lock_guard lock(mutex_);
    takeEvents();
    const auto hit = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return sameKey(k.key, now); });
    if (hit != kept_.end()) {
      settleIfDue(*hit);
      std::rotate(hit, hit + 1, kept_.end());
      return kept_.back().listing;
    }
  }
  return onlyKept ? nullptr : read(hostDir, error);
}

std::shared_ptr<const DirNameCache::Listing> DirNameCache::listing(const std::string& hostDir, int& error) {
  return current(hostDir, error, false);
}

std::shared_ptr<const DirNameCache::Listing> DirNameCache::keptListing(const std::string& hostDir) {
  int error = 0;
  return current(hostDir, error, true);
}

std::shared_ptr<const DirNameCache::Listing> DirNameCache::read(const std::string& hostDir, int& error) {
  // The moment is taken before the directory is opened, so that every change made after it
  // carries a time no earlier than this moment less one step of the file system's clock.
  timespec started{};
  ::clock_gettime(CLOCK_REALTIME, &started);
  const int fd = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    error = errno;
    ::close(fd);
    return nullptr;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    error = errno;
    return nullptr;
  }
  const DirKey key = keyOf(opened);
  const FileSystemKind kind = fileSystemKind(fd);
  // A folder whose times carry no fraction of a second is stamped in whole seconds (ext4 with
  // small inodes, ext2 and ext3, some network file systems), or had them set by a program that
  // copies whole seconds: either way the times alone cannot tell two changes in one second apart.
  const bool wholeSeconds = key.modified.tv_nsec == 0 || key.changed.tv_nsec == 0;
  const std::chrono::nanoseconds settle = kind.fineStamps && !wholeSeconds ? fineSettleTime_ : settleTime_;
  const timespec settled = minus(started, settle);
  const bool settledBefore = before(key.modified, settled) && before(key.changed, settled);

  // A directory changed too recently for its times to tell is watched from before its entries
  // are read, so that every later change of them is reported.
  int watch = -1;
  if (!settledBefore && watch_ && kind.changesAllSeenHere) {
    const std::lock_guard lock(mutex_);
    takeEvents();
    if (events_ < 0 && !eventsTried_) {
      eventsTried_ = true;
      events_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (events_ >= 0) {
      // Through the open descriptor, so the watch is on the very directory being read.
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      watch = ::inotify_add_watch(events_, self.c_str(), kEntryEvents);
      if (watch >= 0 && std::find(watches_.begin(), watches_.end(), watch) == watches_.end()) {
        watches_.push_back(watch);
      }
    }
  }

  auto listing = std::make_shared<Listing>();
  listing->device = opened.st_dev;
  listing->inode = opened.st_ino;
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      complete = errno == 0;
      if (!complete) error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    listing->hostNames.emplace_back(entry->d_name);
    listing->types.push_back(entry->d_type);
  }
  struct stat done {};
  const bool unchanged = ::fstat(fd, &done) == 0 && sameKey(keyOf(done), key);
  dir.reset();
  if (!complete) return nullptr;

  listing->visible = visibleNames(listing->hostNames, &listing->byVisible);
  const std::size_t count = listing->hostNames.size();
  std::size_t shownAsNamed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (listing->visible[i] == listing->hostNames[i]) ++shownAsNamed;
  }
  listing->mostlyShownAsNamed = shownAsNamed * 2 >= count;

  const bool keep = unchanged && (settledBefore || watch >= 0);
  const std::lock_guard lock(mutex_);
  ++reads_;
  if (keep) {
    // One listing per directory: an older one of the same directory goes.
    std::erase_if(kept_, [&](const Kept& old) { return old.key.device == key.device && old.key.inode == key.inode; });
    if (kept_.size() >= capacity_) kept_.erase(kept_.begin());
    kept_.push_back({hostDir, key, settle, settledBefore ? -1 : watch, listing});
  }
  if (events_ >= 0) dropUnusedWatches();
  return listing;
}

DirNameCache::KeptLookup DirNameCache::keptLookup(const std::string& hostDir, bool plainName) {
  {
    const std::lock_guard lock(mutex_);
    const auto named = [&](const Kept& k) { return k.path == hostDir; };
    if (std::none_of(kept_.rbegin(), kept_.rend(), named)) return {plainName, nullptr};
    if (plainName) {
      // Names looked at directly pass by the listing, so its watch is let go here too.
      takeEvents();
      const auto kept = std::find_if(kept_.begin(), kept_.end(), named);
      if (kept == kept_.end()) return {true, nullptr};
      settleIfDue(*kept);
      if (kept->listing->mostlyShownAsNamed) return {true, nullptr};
    }
  }
  int error = 0;
  return {false, currentKept(hostDir, error, true)};
}

void DirNameCache::settleIfDue(Kept& kept) {
  if (kept.watch < 0) return;
  // No event so far: once the times have settled, they keep the listing safe alone.
  timespec present{};
  ::clock_gettime(CLOCK_REALTIME, &present);
  const timespec settled = minus(present, kept.settle);
  if (before(kept.key.modified, settled) && before(kept.key.changed, settled)) {
    kept.watch = -1;
    dropUnusedWatches();
  }
}

std::optional<std::string> DirNameCache::hostNameOf(const std::string& hostDir, const std::string& visibleName) {
  int error = 0;
  const auto found = listing(hostDir, error);
  if (!found) return std::nullopt;
  const auto at = found->indexOfVisible(visibleName);
  if (!at) return std::nullopt;
  return found->hostNames[*at];
}

std::optional<std::string> DirNameCache::visibleNameOf(const std::string& hostDir, const std::string& hostName) {
  int error = 0;
  const auto found = listing(hostDir, error);
  if (!found) return std::nullopt;
  const auto at = found->indexOfHost(hostName);
  if (!at) return std::nullopt;
  return found->visible[*at];
}

std::size_t DirNameCache::directoryReads() const {
  const std::lock_guard lock(mutex_);
  return reads_;
}

DirNameCache& sharedNameCache() {
  // Never destroyed: the program's end need not take apart what it read.
  static DirNameCache& cache = *new DirNameCache();
  return cache;
}

}  // namespace platform
