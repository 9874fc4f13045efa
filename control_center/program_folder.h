// The folder that holds the Control Center's own program file, held open from start-up on, so
// that a launch starts the tool that lies beside the program that runs. Its DOS-form path, which
// the user sees, is looked up by name and without regard to case; whoever may add a name on the
// way (a folder "KESTREL" beside "kestrel", a folder called "KESTREL~1") could make that path
// lead elsewhere by the time of a launch. The held folder cannot be moved that way.
//
//   ProgramFolder folder = ProgramFolder::ofRunningProgram();
//   if (std::optional<std::string> name = folder.entryShownAs("CLOCKSET")) ... // "clockset"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "file_descriptor.h"

namespace control_center {

class ProgramFolder {
 public:
  // No folder: no tool is found in it.
  ProgramFolder() = default;
  // Holds the host folder `hostPath` (no folder when it cannot be opened as one), as it is reached
  // now.
  static ProgramFolder at(const std::string& hostPath);
  // Holds the folder of the running program's file (/proc/self/exe), the real one: a folder
  // reached through a name another program changed between the look and the open is not held.
  static ProgramFolder ofRunningProgram();

  bool held() const noexcept { return static_cast<bool>(fd_); }
  // The descriptor of the held folder (O_PATH, close-on-exec); -1 when none is held.
  int descriptor() const noexcept { return fd_.get(); }
  // The host path the folder had when it was taken.
  const std::string& hostPath() const noexcept { return hostPath_; }

  // The host name of the regular file (or link to one) in the held folder that shows as the
  // DOS-form name `dosName` (as the folder's names show now, see dos_path.h); nothing when the
  // folder holds none, or none is held.
  std::optional<std::string> entryShownAs(std::string_view dosName) const;

 private:
  ProgramFolder(int fd, std::string hostPath) : fd_(fd), hostPath_(std::move(hostPath)) {}
  platform::FileDescriptor fd_;
  std::string hostPath_;
};

}  // namespace control_center
