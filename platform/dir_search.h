// Directory search with the wildcards "*" and "?".
//
// It returns the regular files of one directory whose visible names match the pattern, without
// regard to case; "*.*" matches every file, names without a dot included. Names starting with a
// dot are returned only when the pattern itself starts with a dot, as a shell does.
// Directories are not returned. Names come in the order the host lists them. The matches are
// collected when the search starts; next() hands them out one by one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dir_name_cache.h"

namespace platform {

class DirSearch {
 public:
  // Starts a search with a DOS-form file spec (optional drive and directory, then a name
  // pattern) and returns the first matching visible name without drive or directory, or "" when
  // nothing matches. A missing directory gives "" (no error), as an empty match does; a directory
  // that may not be read raises RunError 70.
  std::string first(const std::string& spec);
  // The next matching name, "" at the end.
  std::string next();
  // The host directory searched ("." for the current one) and the host name of the match
  // returned last: the file that match stands for, whatever names other programs add meanwhile.
  const std::string& hostDirectory() const { return hostDir_; }
  const std::string& hostName() const;
  // A descriptor (O_PATH, close-on-exec) of the directory searched, for calls relative to it: the
  // very directory whose listing the matches come from, whatever its path names by now. -1 with
  // errno set when it cannot be opened, ESTALE when its path names another directory now; the
  // caller closes it.
  int openDirectory() const;

 private:
  std::string hostDir_;
  std::shared_ptr<const DirNameCache::Listing> listing_;
  std::vector<std::size_t> matches_;  // indices into the listing
  std::size_t index_ = 0;
};

// Does the visible name match the pattern ("*" any run, "?" one character, letters folded as
// upperCp437 folds them)? A
// pattern ending in ".*" also matches a name without a dot, so "*.*" matches every name and
// "README.*" matches README.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// A pattern of wildcardMatch, taken apart once for matching many names.
class WildcardPattern {
 public:
  explicit WildcardPattern(std::string pattern);
  bool matches(const std::string& name) const;

 private:
  std::string pattern_;
  // For stars before a tail without wildcards: where the tail starts, else npos.
  std::size_t tailFrom_ = std::string::npos;
};

// A search spec taken apart: the directory part with its drive and its last separator
// ("C:\DOCS\", "SUB\", "C:", "" when absent) and the name pattern after it.
struct SearchSpec {
  std::string directory;
  std::string pattern;
};
SearchSpec splitSearchSpec(const std::string& spec);

}  // namespace platform
