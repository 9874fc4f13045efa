#include "run_hexcraft.h"

#include "command_shell.h"
#include "hexcraft_app.h"
#include "host_file_system.h"

namespace hexcraft {

int runHexcraft(forms::Display& display, const platform::Clock& clock, std::string_view commandLine,
                platform::TextScreen& textScreen) {
  platform::HostCommandShell shell;
  forms::HostFileSystem fileSystem;
  HexcraftApp app(display, clock, textScreen, shell, &fileSystem);
  addInstalledTools(app.tools());
  return app.run(commandLine);
}

}  // namespace hexcraft
