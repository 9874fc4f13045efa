// The file system of the host behind the lists' interface, over the suite's DOS-form paths
// (dos_path.h) and its wildcard directory search (dir_search.h).
#pragma once

#include "file_system.h"

namespace forms {

class HostFileSystem final : public FileSystem {
 public:
  std::vector<char> drives() const override;
  std::string currentDirectory(char drive) const override;
  std::vector<std::string> directories(const std::string& path) const override;
  std::vector<std::string> files(const std::string& path, const std::string& pattern) const override;
  std::vector<ListedFile> listedFiles(const std::string& path, const std::string& pattern) const override;
  std::optional<std::string> nameNow(const ListedFile& file) const override;
};

}  // namespace forms
