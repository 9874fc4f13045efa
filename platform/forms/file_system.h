// What the drive, directory and file lists ask of the file system, behind an interface so tests
// can give them a fake tree. Paths are in the suite's DOS form: a drive letter, a colon, "\"
// between directories, the root written "C:\" (any other directory has no trailing "\"),
// upper-case names.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace forms {

// A file as a list shows it: its name, and the host file that name stood for when the list was
// read, as its host directory and its name there (both "" where the file system keeps none).
struct ListedFile {
  std::string name;
  std::string hostDirectory;
  std::string hostName;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The drive letters there are ('C').
  virtual std::vector<char> drives() const = 0;
  // The current directory of a drive; throws RunError 68 for a drive that is not there.
  virtual std::string currentDirectory(char drive) const = 0;
  // The names of the subdirectories of a directory; throws RunError 76 when it does not exist.
  virtual std::vector<std::string> directories(const std::string& path) const = 0;
  // The names of the files of a directory that match a pattern ("*" and "?"); throws RunError
  // 76 when the directory does not exist.
  virtual std::vector<std::string> files(const std::string& path, const std::string& pattern) const = 0;
  // The same files, each with the host file it stands for; by default without host paths.
  virtual std::vector<ListedFile> listedFiles(const std::string& path, const std::string& pattern) const;
  // The name the listed file shows as now in its directory (another program's new name may have
  // moved it to another "~N" tag), nullopt when it is gone; the listed name when no host path is
  // kept.
  virtual std::optional<std::string> nameNow(const ListedFile& file) const;

  // A typed directory (absolute, drive-relative or relative, with "." and "..") resolved
  // against `base`, in DOS form; it is not checked here that it exists. A drive without a path
  // ("D:") means that drive's current directory. An empty `base` stands for a list that knows
  // no directory (the current one cannot be read): a path from the root still resolves, a
  // relative one asks for the current directory and fails as that does.
  std::string resolve(const std::string& base, const std::string& typed) const;
};

// The drive letter of a DOS-form path ('C' for "C:\X"), 0 when it names none.
char driveOf(const std::string& path);
// A typed file name split into its drive-and-directory part ("C:\DIR\", "..\", "D:") and the
// name after it.
struct SplitName {
  std::string directory;
  std::string name;
};
SplitName splitFileName(const std::string& typed);
// Does the name hold "*" or "?"?
bool hasWildcard(const std::string& name);

}  // namespace forms
