// Temporary folders for tests: a fresh folder under the system's temporary folder, removed with
// everything in it at the end (TempDir), and a test fixture whose folder is the current one while
// the test runs (TempDirTest).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel_test {

class TempDir {
 public:
  // The folder's name is `prefix` and six random characters.
  explicit TempDir(std::string_view prefix = "kestrel-test");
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

// The whole content of a file; empty when it cannot be read.
std::string fileContent(const std::filesystem::path& file);

// A fresh folder per test, which becomes the current folder while the test runs and is removed
// with everything in it afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path of `relative` inside the test folder.
  std::string host(const std::string& relative) const { return (dir_ / relative).string(); }
  // Creates the file `relative` (and its folders) holding `content`.
  std::string makeFile(const std::string& relative, const std::string& content = "") const;
  // The whole content of a file; empty when it cannot be read.
  static std::string readFile(const std::string& hostPath);

  // The test folder, its links resolved.
  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
  std::optional<TempDir> temp_;
};

}  // namespace kestrel_test
