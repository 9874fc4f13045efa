// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>

namespace kestrel_test {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const noexcept { return path_; }
  // Writes `bytes` to the file `name` inside the folder and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& bytes) const;
  // The whole content of the file `name` inside the folder.
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace kestrel_test
