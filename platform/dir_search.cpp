#include "dir_search.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "cp437.h"
#include "dos_path.h"
#include "host_directory.h"
#include "run_error.h"

namespace platform {

namespace {

// upperCp437, with the usual case, ASCII, told without a call.
char folded(char c) {
  if (static_cast<uint8_t>(c) < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upperCp437(c);
}

bool globMatch(std::string_view pattern, std::string_view name) {
  // Iterative matching with one backtrack point for the last '*'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || folded(pattern[p]) == folded(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

WildcardPattern::WildcardPattern(std::string pattern) : pattern_(std::move(pattern)) {
  // The usual pattern, stars before a tail without wildcards ("*.TXT"), takes the names that end
  // in that tail; it is told without going through the pattern.
  const std::size_t stars = pattern_.find_first_not_of('*');
  if (stars != 0 && stars != std::string::npos && pattern_.find_first_of("*?", stars) == std::string::npos) {
    tailFrom_ = stars;
  }
}

bool WildcardPattern::matches(const std::string& name) const {
  if (tailFrom_ != std::string::npos) {
    const std::size_t size = pattern_.size() - tailFrom_;
    if (name.size() < size) return false;
    const std::size_t from = name.size() - size;
    for (std::size_t k = 0; k < size; ++k) {
      if (folded(pattern_[tailFrom_ + k]) != folded(name[from + k])) return false;
    }
    return true;
  }
  if (globMatch(pattern_, name)) return true;
  // "NAME.*" also takes a name without any extension, as "*.*" takes every name.
  if (pattern_.size() >= 2 && pattern_.compare(pattern_.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos) {
    return globMatch(std::string_view(pattern_).substr(0, pattern_.size() - 2), name);
  }
  return false;
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
  return WildcardPattern(pattern).matches(name);
}

SearchSpec splitSearchSpec(const std::string& spec) {
  SearchSpec parts;
  std::size_t cut = std::string::npos;
  for (std::size_t i = spec.size(); i-- > 0;) {
    if (spec[i] == '\\' || spec[i] == '/') {
      cut = i;
      break;
    }
  }
  if (cut != std::string::npos) {
    parts.directory = spec.substr(0, cut + 1);
    parts.pattern = spec.substr(cut + 1);
  } else if (spec.size() >= 2 && spec[1] == ':') {
    parts.directory = spec.substr(0, 2);
    parts.pattern = spec.substr(2);
  } else {
    parts.pattern = spec;
  }
  return parts;
}

std::string DirSearch::first(const std::string& spec) {
  listing_.reset();
  matches_.clear();
  index_ = 0;
  hostDir_.clear();
  const SearchSpec parts = splitSearchSpec(spec);
  if (parts.pattern.empty()) return {};
  const bool dotFiles = parts.pattern.front() == '.';
  try {
    hostDir_ = parts.directory.empty() ? std::string(".") : hostPathOf(parts.directory);
    const std::string& hostDir = hostDir_;
    int err = 0;
    listing_ = sharedNameCache().listing(hostDir, err);
    if (!listing_) throw RunError(err == ENOENT ? kPathNotFound : errorNumberFromErrno(err), err);
    const auto& visible = listing_->visible;
    const WildcardPattern pattern(parts.pattern);
    for (std::size_t i = 0; i < visible.size(); ++i) {
      if (visible[i].front() == '.' && !dotFiles) continue;
      if (!pattern.matches(visible[i])) continue;
      if (entryKind(hostDir, listing_->hostNames[i], listing_->types[i]).isRegular) matches_.push_back(i);
    }
  } catch (const RunError& error) {
    // A directory that is missing or no directory holds no matches; other failures (no
    // permission, a failing disk) are reported.
    // A directory part with a wildcard that names no directory is one of these too.
    const bool wildDirectory =
        error.number() == kBadFileName && parts.directory.find_first_of("*?") != std::string::npos;
    if (error.number() != kPathNotFound && error.number() != kFileNotFound && !wildDirectory) throw;
  }
  return next();
}

std::string DirSearch::next() {
  if (index_ >= matches_.size()) return {};
  return listing_->visible[matches_[index_++]];
}

const std::string& DirSearch::hostName() const {
  static const std::string none;
  if (index_ == 0) return none;
  return listing_->hostNames[matches_[index_ - 1]];
}

int DirSearch::openDirectory() const {
  if (!listing_) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(hostDir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  const bool looked = ::fstat(fd, &st) == 0;
  if (!looked || st.st_dev != listing_->device || st.st_ino != listing_->inode) {
    const int err = looked ? ESTALE : errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

}  // namespace platform
