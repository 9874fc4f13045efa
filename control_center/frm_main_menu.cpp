#include "frm_main_menu.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "application.h"
#include "command_shell.h"
#include "dos_path.h"
#include "failure_policies.h"
#include "kestrun.h"
#include "program_texts.h"
#include "shell_steps.h"
#include "suite_version.h"
#include "tool_launcher.h"

namespace control_center {

namespace {

// The bullet of the description lists is character 254 of code page 437; the texts keep the
// bullet beside the line it starts.
// clang-format off
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kDescriptions{{
    {"cmdHexcraft",
     "Hexcraft " KESTREL_SHOWN_VERSION " (Kestrel)\r\n" "\xFE" " Edit Files in Hexadecimal\r\n" "\xFE"
     " View Compressed Files\r\n" "\xFE" " Edit File Dates && Times\r\n\r\nNO Command Line Options\r\n"},
    {"cmdPageview",
     "Pageview " KESTREL_SHOWN_VERSION " (Kestrel)\r\n" "\xFE" " View Files Like DOS's TYPE Command\r\n" "\xFE"
     " Faster Than DOS'S TYPE Command\r\n" "\xFE"
     " More Flexible Than TYPE\r\n\r\nUsage:  {options} {files}\r\n"
     "Options:  /a[+|-] /c{r}[+|-] /d{efine} /f[x|n|0] /i[x|n|0] /p{lines} /s[+|-]"},
    {"cmdClockset",
     "Clockset " KESTREL_SHOWN_VERSION " (Kestrel)\r\n" "\xFE"
     " Edit Dates && Times of Files\r\n\r\nUsage: {/D:{date}} {/T:{time}} {files}\r\n"
     "Example: /D:11-01-1994 /T:00:00:00 *.*"},
    {"cmdSlicer",
     "SLICER " KESTREL_SHOWN_VERSION " (Kestrel)\r\n" "\xFE" " Cuts up files into smaller pieces\r\n" "\xFE"
     " Text Files?  Cut by the line!\r\n" "\xFE"
     " Binary Files?  Cut up by bytes!\r\n\r\nNO Command Line Options\r\n"},
    {"cmdTailwipe", "TAILWIPE " KESTREL_SHOWN_VERSION " (Kestrel)\r\n" "\xFE" " Zap EOF Markers In Files!\r\n\r\nUsage: {filename}\r\n"},
    {"cmdExit", "Exit Kestrel Control Center " KESTREL_SHOWN_VERSION "\r\n"},
}};
// clang-format on

}  // namespace

FrmMainMenu::FrmMainMenu(forms::Application& app, const StartUpState& startUp, CommandShell& shell,
                         ToolLauncher& launcher)
    : Form(app, "frmMainMenu", forms::FormKind::TopLevel, {1, 8, 23, 63}),
      startUp_(&startUp),
      shell_(&shell),
      launcher_(&launcher) {
  lblDescription.setBorderStyle(1);
  lblDescription.setAlignment(forms::Alignment::Centre);
  // The arrow keys walk the buttons as Tab and Shift+Tab do.
  setArrowsMoveFocus(true);
  onLoad = [this] { formLoad(); };
  onUnload = [this](bool& cancel) { formUnload(cancel); };
  for (forms::Button* button : {&cmdHexcraft, &cmdPageview, &cmdClockset, &cmdSlicer, &cmdTailwipe, &cmdExit})
    button->onGotFocus = [this, button] { buttonGotFocus(*button); };
  cmdHexcraft.onClick = [this] { launch(ToolId::Hexcraft); };
  cmdPageview.onClick = [this] { launch(ToolId::Pageview); };
  cmdClockset.onClick = [this] { launch(ToolId::Clockset); };
  cmdSlicer.onClick = [this] { launch(ToolId::Slicer); };
  cmdTailwipe.onClick = [this] { launch(ToolId::Tailwipe); };
  cmdExit.onClick = [this] { forms::skipOnError([this] { unload(); }); };
  mnuFileShell.onClick = [this] { mnuFileShellClick(); };
  mnuFileAbout.onClick = [this] { mnuFileAboutClick(); };
  mnuFileExit.onClick = [this] { forms::skipOnError([this] { unload(); }); };
}

std::string FrmMainMenu::descriptionHeader() {
  const std::string br(kLineBreak);
  return std::string(kProgramTitle) + br + std::string(31, '-') + br + br + "Description:" + br + br;
}

std::string_view FrmMainMenu::descriptionOf(std::string_view button) {
  for (const auto& [name, text] : kDescriptions)
    if (name == button) return text;
  return {};
}

std::string FrmMainMenu::aboutText() {
  return std::string(kProgramTitle) + std::string(kLineBreak) + std::string(kNoticeLine);
}

void FrmMainMenu::formLoad() {
  forms::skipOnError([this] { descriptionHeader_ = descriptionHeader(); });
  forms::skipOnError([this] { setCaption(std::string(kProgramTitle)); });
  forms::skipOnError([this] { show(); });
}

void FrmMainMenu::formUnload(bool&) {
  forms::skipOnError([this] { hide(); });
}

void FrmMainMenu::buttonGotFocus(const forms::Button& button) {
  forms::skipOnError(
      [this, &button] { lblDescription.setCaption(descriptionHeader_ + std::string(descriptionOf(button.name()))); });
}

void FrmMainMenu::launch(ToolId id) {
  const ToolEntry& tool = toolEntry(id);
  // Every step that fails is skipped and the launch goes on with the next one. The prompt and
  // the boxes need the forms screen, so it stays shown until the tool is about to take over.
  if (!tool.promptTitle.empty())
    forms::skipOnError([&] { optionString_ = app().inputBox(kOptionPrompt, tool.promptTitle, ""); });

  LaunchCommand command;
  forms::skipOnError([&] { command.commandLine = toolCommandLine(tool, optionString_, startUp_->noHi); });
  forms::skipOnError([&] { command.toolPath = toolPath(startUp_->ownProgramPath, tool.programFile); });
  // The DOS-form path is what the user sees; the file is looked for in the folder held since
  // start-up, which another user's new names on the way cannot move.
  std::optional<std::string> hostName;
  forms::skipOnError([&] { hostName = startUp_->ownFolder.entryShownAs(tool.programFile); });

  if (!hostName) {
    forms::skipOnError([&] {
      app().messageBox(kMissingToolText, forms::mb::OkOnly, command.toolPath + std::string(kMissingToolTitleTail));
    });
    forms::skipOnError([this] { app().showScreen(); });
    return;
  }

  const auto failed = forms::caughtHere([&] {
    const std::string& folder = startUp_->ownFolder.hostPath();
    command.program = (folder == "/" ? "" : folder) + "/" + *hostName;
    command.folder = startUp_->ownFolder.descriptor();
    command.programName = *hostName;
    app().hideScreen();
    launcher_->runInPlace(command);
  });
  if (failed) {
    // The file is there but does not run: say so, rather than come back without a word.
    forms::skipOnError([this] { app().showScreen(); });
    forms::skipOnError([&] {
      const std::string br(kLineBreak);
      app().messageBox(std::string(kMissingToolText) + br + command.toolPath + br + forms::errorBoxText(*failed),
                       forms::mb::OkOnly, kErrorBoxTitle);
    });
    return;
  }
  // The tool has the run now: the Control Center closes.
  forms::skipOnError([this] { unload(); });
}

void FrmMainMenu::mnuFileShellClick() { forms::runShellSteps(app(), *shell_, std::string(kErrorBoxTitle)); }

void FrmMainMenu::mnuFileAboutClick() {
  forms::skipOnError([this] { app().messageBox(aboutText(), forms::mb::OkOnly, "About"); });
}

}  // namespace control_center
