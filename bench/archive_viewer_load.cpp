// The archive viewer's load of one archive, headless: Hexcraft's main menu opens the viewer, the
// file dialog is given the archive's path, and the time from the dialog's OK to the viewer
// showing its whole listing is measured; then the time to draw the screen with the listing and
// to answer End (the last line brought into view) and Page Up in the list.
//   archive_viewer_load <archive>      prints: lines, load s, draw ms, End ms, PageUp ms
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "clock.h"
#include "command_shell.h"
#include "dos_path.h"
#include "frm_compressed_file.h"
#include "headless_display.h"
#include "hexcraft_app.h"
#include "host_file_system.h"
#include "text_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

class NoShell final : public hexcraft::CommandShell {
 public:
  void run() override {}
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: archive_viewer_load <archive>\n");
    return 2;
  }
  const std::string archive = platform::dosPathOf(std::filesystem::absolute(argv[1]).string());
  std::FILE* quiet = std::fopen("/dev/null", "w");
  platform::TextScreen textScreen(quiet, false);
  forms::HeadlessDisplay display;
  display.exhaustedAfter = 0;
  platform::SystemClock clock;
  NoShell shell;
  forms::HostFileSystem files;
  hexcraft::HexcraftApp app(display, clock, textScreen, shell, &files);
  app.setIdleYield([] {});
  app.tools().add("frmCompressedFile",
                  [](const hexcraft::ShellForms& s) { return std::make_unique<hexcraft::FrmCompressedFile>(s); });

  Clock::time_point okPressed;
  double loadMs = 0, drawMs = 0, endMs = 0, pageUpMs = 0;
  int lines = 0;
  int stage = 0;
  display.onIdle = [&] {
    forms::Form* active = app.application().activeForm();
    const std::string name = active ? active->name() : "";
    if (name == "frmMainMenu" && stage == 0) {
      display.key('C', forms::kAltMask, 0);
      stage = 1;
    } else if (name == "frmCmnDlg" && stage == 1) {
      display.type(archive);
      display.key(forms::key::Enter, 0, 13);
      okPressed = Clock::now();
      stage = 2;
    } else if (name == "frmCompressedFile" && stage == 2) {
      loadMs = millisecondsSince(okPressed);
      auto& viewer = dynamic_cast<hexcraft::FrmCompressedFile&>(*active);
      lines = viewer.lstCompressedFile.listCount();
      auto start = Clock::now();
      app.application().refresh();
      drawMs = millisecondsSince(start);
      viewer.lstCompressedFile.setFocus();
      start = Clock::now();
      app.application().handleInput(forms::KeyInput{forms::key::End, 0, 0});
      app.application().refresh();
      endMs = millisecondsSince(start);
      start = Clock::now();
      app.application().handleInput(forms::KeyInput{forms::key::PageUp, 0, 0});
      app.application().refresh();
      pageUpMs = millisecondsSince(start);
      display.key('X', forms::kAltMask, 0);
      stage = 3;
    } else if (name == "frmMainMenu" && stage == 3) {
      display.key('X', forms::kAltMask, 0);
      stage = 4;
    }
  };
  const int status = app.run("");
  std::fclose(quiet);
  if (status != 0 || stage != 4) {
    std::fprintf(stderr, "archive_viewer_load: the run did not go through (status %d, stage %d)\n", status, stage);
    return 1;
  }
  std::printf("%d %.3f %.3f %.3f %.3f\n", lines, loadMs / 1000.0, drawMs, endMs, pageUpMs);
  return 0;
}
