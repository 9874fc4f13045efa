// The path under which Clockset calls the stamp services for one match of the search.
#pragma once

#include <string>

namespace clockset {

// The drive with its colon when there is one, the directory, a backslash unless the directory
// is empty or the root "\" alone, then the match ("C" "\" "A.TXT" -> "C:\A.TXT").
inline std::string fullPathOf(const std::string& drive, const std::string& directory, const std::string& match) {
  std::string path;
  if (!drive.empty()) path += drive + ":";
  path += directory;
  if (!directory.empty() && directory != "\\") path += "\\";
  return path + match;
}

}  // namespace clockset
