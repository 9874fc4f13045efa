#include "dir_name_cache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <unordered_map>

#include "dos_path.h"

namespace platform {

namespace {

struct DirKey {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified {};
  timespec changed {};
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
  timespec out {};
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

}  // namespace

struct DirNameCache::Listing {
  DirKey key;
  std::vector<std::string> hostNames;
  std::vector<std::string> visible;
  std::unordered_map<std::string, std::size_t> byVisible;
  std::unordered_map<std::string, std::size_t> byHost;
};

DirNameCache::DirNameCache(std::chrono::nanoseconds settleTime, std::size_t capacity)
    : settleTime_(settleTime), capacity_(std::max<std::size_t>(capacity, 1)) {}

std::shared_ptr<const DirNameCache::Listing> DirNameCache::listingOf(const std::string& hostDir) {
  struct stat st {};
  if (::stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  const DirKey now = keyOf(st);
  {
    const std::lock_guard lock(mutex_);
    const auto hit = std::find_if(kept_.begin(), kept_.end(),
                                  [&](const auto& listing) { return sameKey(listing->key, now); });
    if (hit != kept_.end()) {
      std::rotate(hit, hit + 1, kept_.end());
      return kept_.back();
    }
  }

  // The moment is taken before the directory is opened, so that every change made after it
  // carries a time no earlier than this moment less one step of the file system's clock.
  timespec started {};
  ::clock_gettime(CLOCK_REALTIME, &started);
  std::unique_ptr<DIR, DirCloser> dir(::opendir(hostDir.c_str()));
  if (!dir) return nullptr;
  struct stat opened {};
  if (::fstat(::dirfd(dir.get()), &opened) != 0) return nullptr;
  auto listing = std::make_shared<Listing>();
  listing->key = keyOf(opened);
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    listing->hostNames.emplace_back(entry->d_name);
  }
  struct stat done {};
  const bool unchanged = ::fstat(::dirfd(dir.get()), &done) == 0 && sameKey(keyOf(done), listing->key);
  dir.reset();

  listing->visible = visibleNames(listing->hostNames);
  const std::size_t count = listing->hostNames.size();
  listing->byVisible.reserve(count);
  listing->byHost.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    listing->byVisible.emplace(listing->visible[i], i);
    listing->byHost.emplace(listing->hostNames[i], i);
  }

  const timespec settled = minus(started, settleTime_);
  const bool keep = complete && unchanged && before(listing->key.modified, settled) &&
                    before(listing->key.changed, settled);
  const std::lock_guard lock(mutex_);
  ++reads_;
  if (keep) {
    // One listing per directory: an older one of the same directory goes.
    std::erase_if(kept_, [&](const auto& old) {
      return old->key.device == listing->key.device && old->key.inode == listing->key.inode;
    });
    if (kept_.size() >= capacity_) kept_.erase(kept_.begin());
    kept_.push_back(listing);
  }
  return listing;
}

std::optional<std::string> DirNameCache::hostNameOf(const std::string& hostDir, const std::string& visibleName) {
  const auto listing = listingOf(hostDir);
  if (!listing) return std::nullopt;
  const auto at = listing->byVisible.find(visibleName);
  if (at == listing->byVisible.end()) return std::nullopt;
  return listing->hostNames[at->second];
}

std::optional<std::string> DirNameCache::visibleNameOf(const std::string& hostDir, const std::string& hostName) {
  const auto listing = listingOf(hostDir);
  if (!listing) return std::nullopt;
  const auto at = listing->byHost.find(hostName);
  if (at == listing->byHost.end()) return std::nullopt;
  return listing->visible[at->second];
}

std::size_t DirNameCache::directoryReads() const {
  const std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace platform
