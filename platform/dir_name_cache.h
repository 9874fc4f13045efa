// The names of a few recently read host directories, each with the visible names the suite
// shows for its entries, so that a name typed without regard to case is found, and a directory
// is searched, without reading a large directory once per lookup.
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
// together may carry the same time, and a listing read between them would look current. Two
// things close it:
// - A listing whose times lie more than a settle time before the moment the read began is safe
//   by the times alone: any later change carries a later time. This holds for file systems that
//   stamp with this machine's clock in steps no coarser than the settle time: `fineSettleTime`
//   for the local file systems known to stamp in nanoseconds from the kernel's clock, whose
//   steps are a timer tick (at most 10 ms), `settleTime` for every other one, and for a folder
//   whose times carry no fraction of a second (ext4 made with small inodes stamps whole seconds).
// - A listing of a directory changed more recently is kept only while the host reports every
//   change of its entries: a watch (inotify) is put on the directory before it is read, and any
//   event of that watch, or a lost event, drops the listing. Once the listing's times lie a
//   settle time in the past with no event seen, the times alone keep it safe from then on, and
//   the watch comes off. This is trusted only on local file systems, whose every change passes
//   through this machine's kernel; elsewhere (a network file system, where another machine may
//   change the directory) such a listing is read afresh on every lookup until it has settled.
//
// Why the look at the directory stays while a watch is on
// --------------------------------------------------------
// A watch reports every change of the entries of the directory it was put on, but not that the
// path a lookup gives has come to name another directory: this program changing its current
// directory (for "."), a folder above being renamed or replaced, a file system mounted over the
// path. The look at the path sees each of these as another device or inode, so every lookup
// makes it, watched or not; the current directory is looked at without a name to look up
// (fstatat with an empty path), which is the same look made sooner.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace platform {

// The positions of the names of a list, found by a name's text: open addressing over the
// positions, each slot with bits of the name's hash, so that a large directory costs no
// allocation per entry and a lookup mostly one compare. Of equal names the first is found.
class NameIndex {
 public:
  // Indexes `names`; true when no two of them are equal.
  bool build(const std::vector<std::string>& names);
  // The position of `name` in `names` (the list it was built from), nullopt for none.
  std::optional<std::size_t> find(const std::vector<std::string>& names, std::string_view name) const;

 private:
  struct Slot {
    uint32_t tag = 0;       // high bits of the hash
    uint32_t position = 0;  // the position plus one, 0 for an empty slot
  };
  std::vector<Slot> slots_;
};

class DirNameCache {
 public:
  static constexpr std::chrono::nanoseconds kDefaultSettleTime = std::chrono::seconds(2);
  static constexpr std::chrono::nanoseconds kFineSettleTime = std::chrono::milliseconds(50);

  // The entries of one directory as read, in the host's order ("." and ".." left out).
  struct Listing {
    std::vector<std::string> hostNames;
    std::vector<std::string> visible;  // the visible name of each (visibleNames in dos_path.h)
    std::vector<unsigned char> types;  // the d_type the host gave each (DT_REG, DT_DIR, DT_LNK, ...)
    // The directory read: its device and inode.
    dev_t device = 0;
    ino_t inode = 0;
    // Indexes the visible names above.
    NameIndex byVisible;
    // The index of the entry that shows as `visibleName`, nullopt for none. Names are mostly
    // looked up in the order of the listing (a search hands them out so), each a few times, so
    // the entry found last and the one after it are tried first; visible names are distinct, so
    // a name equal to one of them is it.
    std::optional<std::size_t> indexOfVisible(std::string_view visibleName) const;
    // The index of the host name `hostName`, nullopt for none (its index is made at first use).
    std::optional<std::size_t> indexOfHost(std::string_view hostName) const;
    // Do most entries show under their own host name? Then looking at a typed name directly
    // mostly finds it; a hint for the order of looking, nothing more.
    bool mostlyShownAsNamed = false;

   private:
    mutable std::atomic<std::size_t> lastFound_{0};  // the entry indexOfVisible found last
    mutable std::once_flag byHostMade_;
    mutable NameIndex byHost_;
  };

  // `watch` false leaves out the watches, so only settled listings are kept.
  explicit DirNameCache(std::chrono::nanoseconds settleTime = kDefaultSettleTime,
                        std::chrono::nanoseconds fineSettleTime = kFineSettleTime, std::size_t capacity = 8,
                        bool watch = true);
  ~DirNameCache();
  DirNameCache(const DirNameCache&) = delete;
  DirNameCache& operator=(const DirNameCache&) = delete;

  // The current listing of `hostDir`; nullptr with `error` set to the host's errno when the
  // directory cannot be read.
  std::shared_ptr<const Listing> listing(const std::string& hostDir, int& error);

  // The listing of `hostDir` when one read under this same path is kept and still current,
  // else nullptr; never reads the directory.
  std::shared_ptr<const Listing> keptListing(const std::string& hostDir);

  // Where a lookup of one typed name in `hostDir` starts, in one call. `lookDirectly`: the name
  // shows as itself (`plainName`) and is likely to be an entry of `hostDir` under that very
  // name, since no listing kept of `hostDir` (read under this path, not checked to be current)
  // says most of its entries show under other names; a hint for which way to look first, never
  // an answer. Otherwise `listing` is keptListing(hostDir).
  struct KeptLookup {
    bool lookDirectly = false;
    std::shared_ptr<const Listing> listing;
  };
  KeptLookup keptLookup(const std::string& hostDir, bool plainName);

  // The host name of the entry of `hostDir` whose visible name is `visibleName`; nullopt when
  // there is none or the directory cannot be read.
  std::optional<std::string> hostNameOf(const std::string& hostDir, const std::string& visibleName);

  // The visible name of the entry `hostName` of `hostDir`; nullopt when the directory holds no
  // such entry or cannot be read.
  std::optional<std::string> visibleNameOf(const std::string& hostDir, const std::string& hostName);

  // How many times a directory has been read so far.
  std::size_t directoryReads() const;

 private:
  struct Kept;

  std::shared_ptr<const Listing> current(const std::string& hostDir, int& error, bool onlyKept);
  // current() once a listing is known to be kept under `hostDir`.
  std::shared_ptr<const Listing> currentKept(const std::string& hostDir, int& error, bool onlyKept);
  std::shared_ptr<const Listing> read(const std::string& hostDir, int& error);
  void takeEvents();
  void dropUnusedWatches();
  void settleIfDue(Kept& kept);

  std::chrono::nanoseconds settleTime_;
  std::chrono::nanoseconds fineSettleTime_;
  std::size_t capacity_;
  bool watch_;
  int events_ = -1;  // the inotify descriptor, -1 until needed or when there is none
  bool eventsTried_ = false;
  std::vector<int> watches_;  // the watches put on so far and not yet taken off
  mutable std::mutex mutex_;
  std::vector<Kept> kept_;  // the most recently used last
  std::size_t reads_ = 0;
};

// The listings that resolving paths and searching directories read, kept for the whole run of
// the program.
DirNameCache& sharedNameCache();

}  // namespace platform
