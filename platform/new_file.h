// The new file a Save As to a new name builds: made where no other user can open it while it is
// built, and given its name only once it is whole.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

class NewFile {
 public:
  // How the file is made while it is built.
  enum class Kind {
    // An unnamed file in the folder (O_TMPFILE): nobody can open it, and nothing is left behind
    // when the program ends before it is named. Where the file system cannot make one, the file
    // is made as Named instead.
    Unnamed,
    // A file under a name that cannot be guessed, made with no rights for the group or others
    // in the open itself (a name taken meanwhile is not used: another is drawn); it gets the
    // rights of a new file when it is named, and is removed when it is not.
    Named,
  };

  // Makes the file in the folder `directory` (a host path). `mode` is the rights it is made with,
  // as open(2) takes them: the umask, or the folder's default access list, applies to them. Throws
  // RunError as the folder's errors say, `target` (the host path the file is to take)
  // naming the file in them: 76 for a missing folder, 70 for one where no file may be made.
  NewFile(const std::string& directory, const std::string& target, Kind kind = Kind::Unnamed, mode_t mode = 0666);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // Removes the file unless it was named.
  ~NewFile();

  int descriptor() const noexcept { return fd_; }
  // Where the file stands meanwhile: empty for an unnamed file.
  const std::string& scratchPath() const noexcept { return scratch_; }

  // Gives the file the name `target`, which must still name nothing (58 when a file of that name
  // appeared meanwhile, which is left as it is). A Named file first gets the rights a file made
  // there with `mode` gets: the folder's default access list or the umask applied to it.
  void name(const std::string& target);
  // Gives up the descriptor of the named file to the caller, who closes it.
  int release() noexcept;

 private:
  int fd_ = -1;
  mode_t mode_ = 0666;
  std::string directory_;
  std::string scratch_;
};

}  // namespace platform
