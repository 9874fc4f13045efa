// The names of a few recently read host directories, each with the visible names the suite
// shows for its entries, so that a name typed without regard to case is found without reading
// a large directory once per lookup.
//
// Why a kept listing is never stale
// ---------------------------------
// Adding, removing or renaming an entry of a directory sets the directory's modification and
// change times to the moment of the change. Each lookup first looks at the directory (one
// stat) and uses a kept listing only when device, inode, size, modification and change time
// (nanoseconds) are all as they were when the listing was read; anything else reads the
// directory afresh. Setting a directory's times by hand cannot bring back an old key either,
// since that sets the change time to the present.
//
// The one gap is the granularity of the times: the host stamps a change with a clock that
// moves in steps (a timer tick on most file systems, two seconds on FAT), so two changes close
// together may carry the same time, and a listing read between them would look current. A
// listing is therefore kept only when both times lie more than `settleTime` before the moment
// the read began; any later change then carries a later time. A directory changed within the
// last `settleTime` is read afresh on every lookup until it has settled. This holds for file
// systems that stamp with this machine's clock in steps no coarser than `settleTime`; a network
// file system whose server clock runs behind by more than that is outside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class DirNameCache {
 public:
  static constexpr std::chrono::nanoseconds kDefaultSettleTime = std::chrono::seconds(2);

  explicit DirNameCache(std::chrono::nanoseconds settleTime = kDefaultSettleTime, std::size_t capacity = 8);

  // The host name of the entry of `hostDir` whose visible name is `visibleName`; nullopt when
  // there is none or the directory cannot be read.
  std::optional<std::string> hostNameOf(const std::string& hostDir, const std::string& visibleName);

  // The visible name of the entry `hostName` of `hostDir`; nullopt when the directory holds no
  // such entry or cannot be read.
  std::optional<std::string> visibleNameOf(const std::string& hostDir, const std::string& hostName);

  // How many times a directory has been read so far.
  std::size_t directoryReads() const;

 private:
  struct Listing;

  std::shared_ptr<const Listing> listingOf(const std::string& hostDir);

  std::chrono::nanoseconds settleTime_;
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const Listing>> kept_;  // the most recently used last
  std::size_t reads_ = 0;
};

}  // namespace platform
