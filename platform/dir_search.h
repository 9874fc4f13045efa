// Directory search with the wildcards "*" and "?".
//
// It returns the regular files of one directory whose visible names match the pattern, without
// regard to case; "*.*" matches every file, names without a dot included. Names starting with a
// dot are returned only when the pattern itself starts with a dot, as a shell does.
// Directories are not returned. Names come in the order the host lists them.
#pragma once

#include <string>
#include <vector>

namespace platform {

class DirSearch {
 public:
  // Starts a search with a DOS-form specification (optional drive and directory, then a name
  // pattern) and returns the first matching visible name without drive or directory, or "" when
  // nothing matches. A missing directory gives "" (no error), as an empty match does.
  std::string first(const std::string& spec);
  // The next matching name, "" at the end.
  std::string next();

 private:
  std::vector<std::string> names_;
  std::size_t index_ = 0;
};

// Does the visible name match the pattern ("*" any run, "?" one character, case ignored; "*.*"
// matches every name)?
bool wildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace platform
