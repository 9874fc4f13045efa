// A directory tree in memory for the drive, directory and file lists.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dir_search.h"
#include "file_system.h"
#include "run_error.h"

namespace forms::testing {

class FakeFileSystem final : public FileSystem {
 public:
  // Adds a file by full path ("C:\WORK\A.TXT"); its directories come with it.
  void addFile(const std::string& path) {
    auto cut = path.rfind('\\');
    std::string dir = cut == 2 ? path.substr(0, 3) : path.substr(0, cut);
    addDirectory(dir);
    files_[dir].insert(path.substr(cut + 1));
  }
  void addDirectory(const std::string& path) {
    for (std::string p = path;; p = p.substr(0, p.rfind('\\') == 2 ? 3 : p.rfind('\\'))) {
      dirs_.insert(p);
      if (p.size() <= 3) break;
    }
  }
  std::string current = "C:\\WORK";
  // The current directory of C has been deleted: asking for it fails as the host's does.
  bool currentDeleted = false;
  std::vector<char> driveLetters = {'A', 'C'};

  std::vector<char> drives() const override { return driveLetters; }
  std::string currentDirectory(char drive) const override {
    if (drive == 'C' && currentDeleted) throw platform::RunError(platform::kPathNotFound);
    if (drive == 'C') return current;
    for (char d : driveLetters)
      if (d == drive) return std::string(1, d) + ":\\";
    throw platform::RunError(platform::kDeviceUnavailable);
  }
  std::vector<std::string> directories(const std::string& path) const override {
    check(path);
    std::vector<std::string> out;
    std::string prefix = path.size() == 3 ? path : path + "\\";
    for (const std::string& d : dirs_)
      if (d.size() > prefix.size() && d.rfind(prefix, 0) == 0 && d.find('\\', prefix.size()) == std::string::npos)
        out.push_back(d.substr(prefix.size()));
    return out;
  }
  std::vector<std::string> files(const std::string& path, const std::string& pattern) const override {
    check(path);
    std::vector<std::string> out;
    auto it = files_.find(path);
    if (it != files_.end())
      for (const std::string& f : it->second)
        if (platform::wildcardMatch(pattern, f)) out.push_back(f);
    return out;
  }

 private:
  void check(const std::string& path) const {
    if (dirs_.count(path) == 0 && path.size() > 3) throw platform::RunError(platform::kPathNotFound);
  }
  std::set<std::string> dirs_;
  std::map<std::string, std::set<std::string>> files_;
};

}  // namespace forms::testing
