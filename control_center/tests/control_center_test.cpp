// Whole runs of the Control Center on the headless display: start-up, "/NOHI", the description
// panel following the focus, the File menu, and tool launches through a launcher that records
// what would be started. The tools' program files are real files in a scratch folder that
// stands for the Control Center's own folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic_text.h"
#include "command_shell.h"
#include "control_center_app.h"
#include "dos_path.h"
#include "fake_clock.h"
#include "fake_shell.h"
#include "headless_display.h"
#include "input_box.h"
#include "launch_table.h"
#include "memory_text_screen.h"
#include "message_box.h"
#include "run_error.h"
#include "step_script.h"
#include "temp_dir.h"
#include "text_box.h"
#include "tool_launcher.h"

namespace control_center {
namespace {

using forms::kAltMask;
using forms::kCtrlMask;
using forms::kShiftMask;
using forms::testing::FakeClock;
namespace key = forms::key;

constexpr const char* kBanner =
    "Kestrel Control Center v1.20          November 1, 1994\n"
    "Copyright (C) 1994 Kestrel Software.  All rights reserved.\n"
    "\n";

// Notes what it was asked to start, and whether the forms screen was hidden by then; with
// `error` set it fails as a program that cannot be started does.
class RecordingLauncher final : public ToolLauncher {
 public:
  explicit RecordingLauncher(const forms::HeadlessDisplay& display) : display_(&display) {}
  void runInPlace(const LaunchCommand& command) override {
    started.push_back(command);
    screenHiddenAtStart = display_->suspended();
    if (error != 0) throw platform::RunError(error);
  }
  std::vector<LaunchCommand> started;
  bool screenHiddenAtStart = false;
  int error = 0;

 private:
  const forms::HeadlessDisplay* display_;
};

// A box as it was when it opened.
struct SeenBox {
  std::string kind;  // "input" or "message"
  std::string title;
  std::string text;  // the prompt or the message
  std::string defaultText;
  bool screenHidden = false;
};

// A folder that stands for the Control Center's own folder, with the tools' program files.
class ToolFolder {
 public:
  void add(const std::string& name) const { std::ofstream(dir_.path() / name) << "#!/bin/sh\n"; }
  void addAll() const {
    for (const char* name : {"hexcraft", "pageview", "clockset", "slicer", "tailwipe"}) add(name);
  }
  std::string host() const { return dir_.path().string(); }
  std::string dos() const { return platform::dosPathOf(dir_.path().string()); }

 private:
  kestrel_test::TempDir dir_{"kestrel-cc"};
};

// One run: the display, the text screen in memory, the answers for the option prompts, and a
// script with one step at the end of each turn of the main loop.
class ScriptedRun : public kestrel_test::StepScript {
 public:
  explicit ScriptedRun(std::string ownProgramPath = "C:\\NOWHERE\\KESTREL") : launcher(display) {
    app = std::make_unique<ControlCenterApp>(display, clock, textScreen.screen(), shell, launcher);
    // The folder is the one the own path names at start-up, held from then on.
    app->setProgramFolderSource([path = ownProgramPath] {
      return ProgramFolder::at(platform::hostPathOf(path.substr(0, path.rfind('\\') + 1)));
    });
    app->setProgramPathSource([this, path = std::move(ownProgramPath)] {
      if (programPathError != 0) throw platform::RunError(programPathError);
      return path;
    });
    app->setIdleYield([this] { turn(); });
    // Boxes are noted and answered as soon as they wait for input: a message box with Enter, an
    // option prompt with the next of `answers` and Enter (Esc when that answer is nullopt).
    display.onIdle = [this] {
      forms::Form* active = app->application().activeForm();
      if (active == nullptr || active == answered_) return;
      if (auto* input = dynamic_cast<forms::InputBoxForm*>(active)) {
        answered_ = input;
        const auto* answer = dynamic_cast<const forms::TextBox*>(input->control("txtAnswer"));
        boxes.push_back({"input", input->caption(), input->control("lblPrompt")->caption(),
                         answer != nullptr ? answer->text() : "?", display.suspended()});
        std::optional<std::string> next;
        if (!answers.empty()) {
          next = answers.front();
          answers.pop_front();
        }
        if (next) {
          display.type(*next);
          display.key(key::Enter, 0, 13);
        } else {
          display.key(key::Escape, 0, 27);
        }
      } else if (auto* box = dynamic_cast<forms::MessageBoxForm*>(active)) {
        answered_ = box;
        boxes.push_back({"message", box->caption(), box->control("lblText")->caption(), "", display.suspended()});
        display.key(key::Enter, 0, 13);
      }
    };
  }
  ~ScriptedRun() { app.reset(); }
  ScriptedRun(const ScriptedRun&) = delete;
  ScriptedRun& operator=(const ScriptedRun&) = delete;

  int go(std::string_view commandLine = {}) { return app->run(commandLine); }
  std::string output() { return textScreen.output(); }
  FrmMainMenu& menu() { return app->mainMenu(); }
  forms::Application& forms() { return app->application(); }
  void altKey(char letter) { display.key(key::A + (letter - 'A'), kAltMask); }
  // Presses `button` and then closes the Control Center, if the launch left it running.
  void pressThenExit(forms::Button& button) {
    steps = {[&button] { button.press(); }, [this] { menu().cmdExit.press(); }};
  }

  kestrel_test::MemoryTextScreen textScreen;
  forms::HeadlessDisplay display;
  forms::testing::FakeClock clock;
  kestrel_test::FakeShell shell;
  RecordingLauncher launcher;
  std::unique_ptr<ControlCenterApp> app;
  std::deque<std::optional<std::string>> answers;
  std::vector<SeenBox> boxes;
  int programPathError = 0;

 private:
  forms::Form* answered_ = nullptr;
};

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string described(std::string_view button) {
  return FrmMainMenu::descriptionHeader() + std::string(FrmMainMenu::descriptionOf(button));
}

// ---------------------------------------------------------------------------------------------
// Start-up, the screen, the way out.

TEST(ControlCenterRun, BannerFirstThenTheMainMenuAndExitEndsTheRun) {
  const struct {
    const char* name;
    std::function<void(ScriptedRun&)> exit;
  } ways[] = {
      {"Exit button", [](ScriptedRun& r) { r.menu().cmdExit.press(); }},
      {"Alt+X", [](ScriptedRun& r) { r.altKey('X'); }},
      {"File > Exit by Ctrl+F4", [](ScriptedRun& r) { r.display.key(key::F4, kCtrlMask); }},
      {"File > Exit from the menu", [](ScriptedRun& r) { r.menu().mnuFileExit.click(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    ScriptedRun r;
    std::string printedBeforeForms;
    r.display.onIdle = [&, answer = r.display.onIdle] {
      if (printedBeforeForms.empty() && r.display.presentCount() > 0) printedBeforeForms = r.output();
      answer();
    };
    r.steps = {[&] { way.exit(r); }};
    EXPECT_EQ(r.go(), 0);
    EXPECT_EQ(printedBeforeForms, kBanner);
    EXPECT_EQ(r.output(), kBanner) << "nothing follows the banner on a normal end";
    EXPECT_FALSE(r.menu().loaded());
    EXPECT_EQ(r.forms().formCount(), 0);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(r.launcher.started.empty());
  }
}

TEST(ControlCenterRun, MainMenuLayout) {
  ScriptedRun r;
  std::vector<std::string> rows;
  const auto find = [&rows](std::string_view text) -> std::pair<int, int> {
    for (std::size_t row = 0; row < rows.size(); ++row)
      if (const auto col = rows[row].find(text); col != std::string::npos)
        return {static_cast<int>(row), static_cast<int>(col)};
    return {-1, -1};
  };
  r.steps = {[&] {
    rows = r.display.rows();
    r.menu().cmdExit.press();
  }};
  ASSERT_EQ(r.go(), 0);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(r.menu().caption(), "Kestrel Control Center v1.20");
  EXPECT_EQ(rows[0].find("File"), 1u) << "the menu bar stands on row 0";
  EXPECT_NE(rows[1].find("Kestrel Control Center v1.20"), std::string::npos) << "the title bar";
  // The form's inside starts at row 2, column 9; the buttons stand in one column at its left.
  const struct {
    const char* caption;
    int row;
  } buttons[] = {{"Hexcraft", 9}, {"Pageview", 11}, {"Clockset", 13}, {"SLICER", 16}, {"TAILWIPE", 18}, {"Exit", 20}};
  for (const auto& b : buttons) {
    const auto at = find(b.caption);
    EXPECT_EQ(at.first, b.row) << b.caption;
    EXPECT_GE(at.second, 10) << b.caption;
    EXPECT_LT(at.second, 23) << b.caption;
  }
  // The panel: border at rows 5 and 21, the header centred in the 44 columns from column 25.
  EXPECT_EQ(find("Kestrel Control Center v1.20").first, 1);
  const auto hyphens = find(std::string(31, '-'));
  EXPECT_EQ(hyphens.first, 7);
  EXPECT_EQ(hyphens.second, 25 + (44 - 31) / 2);
  EXPECT_EQ(find("Description:").first, 9);
  EXPECT_EQ(find("Hexcraft v1.20 (Kestrel)").first, 11);
}

TEST(ControlCenterRun, NoHiReducesTheColoursAndSetsSevenAndFifteen) {
  forms::HeadlessDisplay plain;
  FakeClock clock;
  const forms::Application defaults(plain, clock);
  const struct {
    const char* commandLine;
    bool reduced;
  } cases[] = {{"", false}, {"/nohi", true}, {"  x/NoHiY", true}, {"/NOH I", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    ScriptedRun r;
    std::vector<int> settings;
    r.steps = {[&] {
      for (int i = 0; i <= 16; ++i) settings.push_back(r.forms().displaySetting(i));
      r.menu().cmdExit.press();
    }};
    ASSERT_EQ(r.go(c.commandLine), 0);
    EXPECT_EQ(r.app->startUpState().noHi, c.reduced);
    for (int i = 0; i <= 16; ++i) {
      const int before = defaults.displaySetting(i);
      int want = before;
      if (i == 7) want = 0;
      else if (i == 15) want = c.reduced ? 0 : 15;
      else if (c.reduced && before > 7) want = before - 8;
      EXPECT_EQ(settings[static_cast<std::size_t>(i)], want) << "setting " << i;
    }
  }
}

TEST(ControlCenterRun, StartUpErrorEndsTheRunWithTheFatalErrorLines) {
  ScriptedRun r;
  r.programPathError = platform::kPathNotFound;
  EXPECT_EQ(r.go(), kFatalExitStatus);
  EXPECT_EQ(r.output(), std::string(kBanner) +
                            "\nKestrel Control Center Fatal Error!  Terminating Execution...\n"
                            "Error #76: " +
                            platform::errorText(76) + "\n");
  EXPECT_FALSE(r.menu().loaded()) << "the main menu is never shown";
  EXPECT_EQ(r.display.presentCount(), 0);
}

TEST(ControlCenterRun, ErrorInTheMainLoopReachesTheFatalErrorHandler) {
  ScriptedRun r;
  r.steps = {[] { throw platform::RunError(platform::kOutOfMemory); }};
  EXPECT_EQ(r.go(), kFatalExitStatus);
  EXPECT_TRUE(r.display.suspended()) << "the plain text screen is shown for the lines";
  EXPECT_NE(r.output().find("Error #7: " + platform::errorText(7) + "\n"), std::string::npos) << r.output();
}

TEST(ControlCenterRun, OwnProgramPathIsTheFirstLengthCharactersOfTheService) {
  const std::string path = ControlCenterApp::ownProgramPath();
  EXPECT_EQ(path, platform::dosPathOf(std::filesystem::canonical("/proc/self/exe").string()));
  EXPECT_EQ(path.find(' '), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The description panel.

TEST(DescriptionPanel, FollowsTheFocusByTabAccessKeyAndMouse) {
  ScriptedRun r;
  std::vector<std::string> seen;
  const auto note = [&] { seen.push_back(r.menu().lblDescription.caption()); };
  r.steps = {note};
  for (int i = 0; i < 5; ++i) {
    r.steps.push_back([&] { r.display.key(key::Tab, 0, 9); });
    r.steps.push_back(note);
  }
  r.steps.push_back([&] { r.display.key(key::Tab, kShiftMask, 9); });
  r.steps.push_back(note);
  // The mouse: press on Clockset's button, release elsewhere, so it takes the focus unclicked.
  r.steps.push_back([&] {
    const auto at = r.display.find("Clockset");
    r.display.mouse(forms::MouseAction::Press, at.first, at.second);
    r.display.mouse(forms::MouseAction::Release, 0, 79);
  });
  r.steps.push_back(note);
  r.steps.push_back([&] { r.menu().cmdExit.press(); });
  ASSERT_EQ(r.go(), 0);
  const std::vector<std::string> want = {described("cmdHexcraft"), described("cmdPageview"), described("cmdClockset"),
                                         described("cmdSlicer"),   described("cmdTailwipe"), described("cmdExit"),
                                         described("cmdTailwipe"), described("cmdClockset")};
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(r.launcher.started.empty()) << "taking the focus launches nothing";
}

TEST(DescriptionPanel, ArrowKeysMoveTheFocusAsTabAndShiftTabDo) {
  ScriptedRun r;
  std::vector<std::string> seen;
  const auto note = [&] { seen.push_back(r.menu().lblDescription.caption()); };
  r.steps = {note};
  for (int keyCode : {key::Down, key::Down, key::Up, key::Right, key::Left, key::Up, key::Up}) {
    r.steps.push_back([&r, keyCode] { r.display.key(keyCode); });
    r.steps.push_back(note);
  }
  r.steps.push_back([&] { r.menu().cmdExit.press(); });
  ASSERT_EQ(r.go(), 0);
  const std::vector<std::string> want = {described("cmdHexcraft"), described("cmdPageview"), described("cmdClockset"),
                                         described("cmdPageview"), described("cmdClockset"), described("cmdPageview"),
                                         described("cmdHexcraft"), described("cmdExit")};
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(r.launcher.started.empty()) << "moving the focus launches nothing";
}

TEST(DescriptionPanel, ShowsTheTextsAsDrawnOnTheScreen) {
  ScriptedRun r;
  std::vector<std::string> clockset, pageview;
  r.steps = {[&] { r.menu().cmdClockset.setFocus(); }, [&] { clockset = r.menu().lblDescription.shownLines(); },
             [&] { r.menu().cmdPageview.setFocus(); }, [&] { pageview = r.menu().lblDescription.shownLines(); },
             [&] { r.menu().cmdExit.press(); }};
  ASSERT_EQ(r.go(), 0);
  const std::vector<std::string> wantClockset = {"Kestrel Control Center v1.20",
                                                 std::string(31, '-'),
                                                 "",
                                                 "Description:",
                                                 "",
                                                 "Clockset v1.20 (Kestrel)",
                                                 "\xFE Edit Dates & Times of Files",
                                                 "",
                                                 "Usage: {/D:{date}} {/T:{time}} {files}",
                                                 "Example: /D:11-01-1994 /T:00:00:00 *.*"};
  EXPECT_EQ(clockset, wantClockset);
  ASSERT_GE(pageview.size(), 12u);
  EXPECT_EQ(pageview[8], "\xFE More Flexible Than TYPE");
  EXPECT_EQ(pageview[10], "Usage:  {options} {files}");
  // The 76-character options line is broken at a blank to fit the 44 columns.
  for (const std::string& line : pageview) EXPECT_LE(line.size(), 44u) << line;
  std::string options;
  for (std::size_t i = 11; i < pageview.size(); ++i) options += (i > 11 ? " " : "") + pageview[i];
  EXPECT_EQ(options, "Options:  /a[+|-] /c{r}[+|-] /d{efine} /f[x|n|0] /i[x|n|0] /p{lines} /s[+|-]");
}

// ---------------------------------------------------------------------------------------------
// File > Shell and About.

TEST(FileMenu, ShellHidesTheScreenRunsTheInterpreterAndComesBack) {
  ScriptedRun r;
  bool hiddenWhileRunning = false;
  int settingSevenAfter = -1;
  r.steps = {[&] {
               r.forms().setDisplaySetting(forms::setting::NoColour, 3);
               r.menu().mnuFileShell.click();
               hiddenWhileRunning = r.shell.runs == 1 && r.display.suspendCount() == 1;
               settingSevenAfter = r.forms().displaySetting(forms::setting::NoColour);
             },
             [&] { r.menu().cmdExit.press(); }};
  ASSERT_EQ(r.go(), 0);
  EXPECT_TRUE(hiddenWhileRunning);
  EXPECT_EQ(settingSevenAfter, 0);
  EXPECT_TRUE(r.boxes.empty());
}

TEST(FileMenu, ShellThatCannotStartIsReportedAndTheScreenComesBack) {
  ScriptedRun r;
  r.shell.error = platform::kFileNotFound;
  bool shownAfter = false;
  r.steps = {[&] {
               r.altKey('F');
               r.display.type("h");
             },
             [&] { shownAfter = !r.display.suspended(); }, [&] { r.menu().cmdExit.press(); }};
  ASSERT_EQ(r.go(), 0);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].title, "Kestrel Control Center Error!");
  EXPECT_EQ(r.boxes[0].text, "Error #53, " + platform::errorText(53));
  EXPECT_FALSE(r.boxes[0].screenHidden);
  EXPECT_TRUE(shownAfter);
}

TEST(FileMenu, AboutBox) {
  ScriptedRun r;
  r.steps = {[&] { r.menu().mnuFileAbout.click(); }, [&] { r.menu().cmdExit.press(); }};
  ASSERT_EQ(r.go(), 0);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].title, "About");
  EXPECT_TRUE(r.boxes[0].text.starts_with("Kestrel Control Center v1.20\r\n")) << r.boxes[0].text;
}

// ---------------------------------------------------------------------------------------------
// Tool launches.

TEST(ToolLaunch, CommandLinesTheToolsReceive) {
  const struct {
    const char* name;
    ToolId tool;
    const char* ownCommandLine;
    std::optional<std::string> typed;  // the answer to the prompt (nullopt: Esc; no prompt for
                                       // Hexcraft and Slicer)
    std::string commandLine;
    std::vector<std::string> words;
  } cases[] = {
      {"Clockset", ToolId::Clockset, "", "/D:11-01-1994", "/D:11-01-1994", {"/D:11-01-1994"}},
      {"Clockset, empty answer", ToolId::Clockset, "", "", "", {}},
      {"Clockset, cancelled prompt", ToolId::Clockset, "", std::nullopt, "", {}},
      {"Clockset never gets /NOHI", ToolId::Clockset, "/NOHI", "/T:00:00 *.*", "/T:00:00 *.*", {"/T:00:00", "*.*"}},
      {"Tailwipe, odd characters",
       ToolId::Tailwipe,
       "/nohi",
       "a;b|c$(x)'\"*&\x82.txt",
       "a;b|c$(x)'\"*&\x82.txt",
       {"a;b|c$(x)'\"*&\x82.txt"}},
      {"Tailwipe, blanks kept as typed",
       ToolId::Tailwipe,
       "",
       " two  blanks ",
       " two  blanks ",
       {"", "two", "", "blanks", ""}},
      {"Pageview", ToolId::Pageview, "", "/a+ x.txt", "/a+ x.txt", {"/a+", "x.txt"}},
      {"Pageview with /NOHI", ToolId::Pageview, "x/NOHIx", "/a+ x.txt", "/NOHI/a+ x.txt", {"/NOHI/a+", "x.txt"}},
      {"Pageview with /NOHI, empty answer", ToolId::Pageview, "/NOHI", "", "/NOHI", {"/NOHI"}},
      {"Hexcraft", ToolId::Hexcraft, "", std::nullopt, "", {}},
      {"Hexcraft with /NOHI", ToolId::Hexcraft, "/NoHi", std::nullopt, "/NOHI", {"/NOHI"}},
      {"Slicer", ToolId::Slicer, "", std::nullopt, "", {}},
      {"Slicer with /NOHI", ToolId::Slicer, "/NOHI", std::nullopt, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolFolder folder;
    folder.addAll();
    ScriptedRun r(folder.dos() + "\\KESTREL");
    const ToolEntry& tool = toolEntry(c.tool);
    const bool prompts = !tool.promptTitle.empty();
    if (prompts) r.answers.push_back(c.typed);
    auto* button = dynamic_cast<forms::Button*>(r.menu().control(tool.button));
    ASSERT_NE(button, nullptr);
    r.pressThenExit(*button);
    ASSERT_EQ(r.go(c.ownCommandLine), 0);

    ASSERT_EQ(r.launcher.started.size(), 1u);
    const LaunchCommand& run = r.launcher.started[0];
    EXPECT_EQ(run.toolPath, folder.dos() + "\\" + std::string(tool.programFile));
    EXPECT_EQ(run.program, folder.host() + "/" + lowerCase(tool.programFile));
    EXPECT_EQ(run.commandLine, c.commandLine);
    EXPECT_EQ(run.arguments(), c.words);
    EXPECT_TRUE(r.launcher.screenHiddenAtStart) << "the forms screen is hidden before the tool runs";
    EXPECT_FALSE(r.menu().loaded()) << "the Control Center does not run on";
    ASSERT_EQ(r.boxes.size(), prompts ? 1u : 0u);
    if (prompts) {
      EXPECT_EQ(r.boxes[0].kind, "input");
      EXPECT_EQ(r.boxes[0].title, tool.promptTitle);
      EXPECT_EQ(r.boxes[0].text, "Please Enter Command Line Options:");
      EXPECT_EQ(r.boxes[0].defaultText, "");
      EXPECT_FALSE(r.boxes[0].screenHidden) << "the prompt is seen";
      EXPECT_EQ(r.menu().optionString(), c.typed.value_or(""));
    }
  }
}

TEST(ToolLaunch, MissingToolIsReportedAfterOnePromptAndTheMainMenuStaysInUse) {
  ToolFolder folder;
  folder.addAll();
  std::filesystem::remove(folder.host() + "/tailwipe");
  ScriptedRun r(folder.dos() + "\\KESTREL");
  r.answers = {std::string("x.txt"), std::string("/D:01-02-2003")};
  bool shownAfter = false;
  r.steps = {[&] { r.menu().cmdTailwipe.press(); },
             [&] {
               shownAfter = !r.display.suspended() && r.menu().visible();
               r.menu().cmdClockset.press();  // the other buttons still work
             },
             [&] { r.menu().cmdExit.press(); }};
  ASSERT_EQ(r.go(), 0);
  ASSERT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.boxes[0].title, "TAILWIPE Command Line Options");
  EXPECT_EQ(r.boxes[1].kind, "message");
  EXPECT_EQ(r.boxes[1].text, "Cannot Chain To Executable!");
  EXPECT_EQ(r.boxes[1].title, folder.dos() + "\\TAILWIPE Non-Existant!");
  EXPECT_FALSE(r.boxes[1].screenHidden) << "the box is seen";
  EXPECT_EQ(r.boxes[2].title, "Clockset Command Line Options") << "no second Tailwipe prompt";
  EXPECT_TRUE(shownAfter);
  ASSERT_EQ(r.launcher.started.size(), 1u);
  EXPECT_EQ(r.launcher.started[0].commandLine, "/D:01-02-2003");
  EXPECT_EQ(r.menu().optionString(), "/D:01-02-2003");
}

TEST(ToolLaunch, ToolsAreLookedForOnlyBesideTheControlCenter) {
  // Pageview and Slicer are not part of this system; the tools here are in the current folder
  // only, and the Control Center's own folder is the root (a single backslash before the name).
  ToolFolder elsewhere;
  elsewhere.addAll();
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.host());
  ScriptedRun r("C:\\KESTREL");
  r.answers = {std::string("")};
  r.steps = {[&] { r.menu().cmdSlicer.press(); }, [&] { r.menu().cmdPageview.press(); },
             [&] { r.menu().cmdExit.press(); }};
  const int status = r.go();
  std::filesystem::current_path(before);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(r.boxes.size(), 3u);
  EXPECT_EQ(r.boxes[0].title, "C:\\SLICER Non-Existant!");
  EXPECT_EQ(r.boxes[2].title, "C:\\PAGEVIEW Non-Existant!");
  EXPECT_TRUE(r.launcher.started.empty());
}

TEST(ToolLaunch, ToolThatCannotBeStartedIsReportedAndTheControlCenterGoesOn) {
  ToolFolder folder;
  folder.addAll();
  ScriptedRun r(folder.dos() + "\\KESTREL");
  r.launcher.error = platform::kPermissionDenied;
  bool runningAfter = false;
  r.steps = {[&] { r.menu().cmdHexcraft.press(); },
             [&] {
               runningAfter = r.menu().loaded() && r.menu().visible() && !r.display.suspended();
               r.menu().cmdExit.press();
             }};
  ASSERT_EQ(r.go(), 0);
  EXPECT_EQ(r.launcher.started.size(), 1u);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].title, "Kestrel Control Center Error!");
  EXPECT_EQ(r.boxes[0].text,
            "Cannot Chain To Executable!\r\n" + folder.dos() + "\\HEXCRAFT\r\nError #70, " + platform::errorText(70));
  EXPECT_FALSE(r.boxes[0].screenHidden);
  EXPECT_TRUE(runningAfter);
}

// Another user who may add names in a folder on the way to the Control Center (a sticky /tmp)
// makes its DOS-form path lead to a folder of theirs once it has started: a folder whose name
// differs only in case from one on the way ("KESTREL" beside "kestrel"), or one named as the "~1"
// alias the real folder had at start-up. The tool still comes from the real folder.
TEST(ToolLaunch, NamesAddedOnTheWayAfterStartUpDoNotMoveTheLaunch) {
  const struct {
    const char* name;
    bool twinAtStart;  // the twin is there at start-up (the real folder then shows with a tag)
  } cases[] = {{"a case twin made after start-up", false}, {"the stale ~1 alias of the real folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kestrel_test::TempDir top("kestrel-cc");
    const std::filesystem::path real = top.path() / "kestrel" / "bin";
    std::filesystem::create_directories(real);
    std::ofstream(real / "clockset") << "#!/bin/sh\n";
    std::ofstream(real / "kestrel") << "#!/bin/sh\n";
    const std::filesystem::path twin = top.path() / "KESTREL";
    if (c.twinAtStart) std::filesystem::create_directories(twin);
    const std::string ownPath = platform::dosPathReaching((real / "kestrel").string());

    ScriptedRun r(ownPath);
    r.answers = {std::string("/?")};
    std::string plantedTool;
    r.steps = {[&] {
                 // The other user's names, after start-up.
                 std::filesystem::path planted = twin;
                 if (c.twinAtStart) {
                   std::filesystem::remove_all(twin);
                   const std::string folderShown = ownPath.substr(0, ownPath.rfind("\\BIN\\"));
                   planted = top.path() / folderShown.substr(folderShown.rfind('\\') + 1);
                 }
                 std::filesystem::create_directories(planted / "BIN");
                 std::ofstream(planted / "BIN" / "CLOCKSET") << "#!/bin/sh\n";
                 plantedTool = (planted / "BIN" / "CLOCKSET").string();
                 r.menu().cmdClockset.press();
               },
               [&] { r.menu().cmdExit.press(); }};
    ASSERT_EQ(r.go(), 0);
    ASSERT_EQ(r.launcher.started.size(), 1u);
    const LaunchCommand& run = r.launcher.started[0];
    ASSERT_EQ(platform::hostPathOf(run.toolPath), plantedTool) << "the DOS-form path leads to the planted tool now";
    EXPECT_EQ(run.toolPath, ownPath.substr(0, ownPath.rfind('\\') + 1) + "CLOCKSET") << "the user sees the DOS form";
    EXPECT_EQ(run.program, (real / "clockset").string());
    EXPECT_EQ(run.programName, "clockset");
    struct stat held {};
    struct stat wanted {};
    ASSERT_EQ(::fstat(run.folder, &held), 0);
    ASSERT_EQ(::stat(real.c_str(), &wanted), 0);
    EXPECT_TRUE(held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino) << "started from the real folder";
  }
}

TEST(ToolLaunch, OwnFolderIsTheRealFolderOfTheRunningProgram) {
  const ProgramFolder folder = ProgramFolder::ofRunningProgram();
  ASSERT_TRUE(folder.held());
  EXPECT_EQ(folder.hostPath(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
  struct stat held {};
  struct stat wanted {};
  ASSERT_EQ(::fstat(folder.descriptor(), &held), 0);
  ASSERT_EQ(::stat(folder.hostPath().c_str(), &wanted), 0);
  EXPECT_TRUE(held.st_dev == wanted.st_dev && held.st_ino == wanted.st_ino);
  const std::string self = std::filesystem::canonical("/proc/self/exe").filename().string();
  EXPECT_EQ(folder.entryShownAs(platform::upperCase(self)), self);
  EXPECT_EQ(folder.entryShownAs("NO-SUCH-TOOL"), std::nullopt);
  EXPECT_EQ(ProgramFolder::at("/no/such/folder").entryShownAs("CLOCKSET"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The pieces of a launch.

TEST(LaunchPieces, ToolPathTakesTheDriveAndDirectoryOfTheOwnPath) {
  EXPECT_EQ(toolPath("C:\\TOOLS\\KESTREL", "CLOCKSET"), "C:\\TOOLS\\CLOCKSET");
  EXPECT_EQ(toolPath("C:\\KESTREL", "CLOCKSET"), "C:\\CLOCKSET");
  EXPECT_EQ(toolPath("C:\\A B\\C.D\\KESTREL.EXE", "SLICER"), "C:\\A B\\C.D\\SLICER");
}

TEST(LaunchPieces, CommandLineWordsJoinBackToTheCommandLine) {
  for (const std::string line : {"", " ", "a", "/D:11-01-1994 /T:00:00:00 *.*", "  lead", "trail  ", "a\tb c"}) {
    const std::vector<std::string> words = commandLineWords(line);
    std::string joined;
    for (std::size_t i = 0; i < words.size(); ++i) joined += (i ? " " : "") + words[i];
    EXPECT_EQ(joined, line);
  }
  EXPECT_EQ(commandLineWords("a\tb c"), (std::vector<std::string>{"a\tb", "c"})) << "only blanks split";
}

TEST(HostLauncher, ArgumentsReachTheToolAsTheSameCommandLineText) {
  const LaunchCommand command{"C:\\BIN\\TAILWIPE", "/bin/tailwipe", "\x82t\xE9 x  *.*"};
  const std::vector<std::string> argv = HostToolLauncher::execArguments(command);
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv[0], "/bin/tailwipe");
  EXPECT_EQ(argv[1], "\xC3\xA9t\xCE\x98") << "code page 437 goes out as UTF-8";
  std::vector<const char*> pointers;
  for (const std::string& word : argv) pointers.push_back(word.c_str());
  EXPECT_EQ(platform::commandLineTail(static_cast<int>(pointers.size()), pointers.data()), command.commandLine);
}

TEST(HostLauncher, FileThatDoesNotRunRaisesAnErrorAndTheProgramGoesOn) {
  ToolFolder folder;
  folder.add("clockset");  // not executable
  const struct {
    std::string program;
    int error;
  } cases[] = {{folder.host() + "/clockset", platform::kPermissionDenied},
               {folder.host() + "/missing", platform::kFileNotFound}};
  for (const auto& c : cases) {
    HostToolLauncher launcher;
    try {
      launcher.runInPlace({"C:\\X", c.program, "/?"});
      ADD_FAILURE() << "returned";
    } catch (const platform::RunError& e) {
      EXPECT_EQ(e.number(), c.error) << c.program;
    }
  }
}

// The tool is started from the held folder, even after the folder's path was given to another
// folder with a tool of the same name; a tool run by an interpreter (a script) runs too.
TEST(HostLauncher, ToolStartsFromTheHeldFolderWhateverItsPathLeadsToNow) {
  const kestrel_test::TempDir dir("kestrel-cc");
  const std::filesystem::path bin = dir.path() / "bin";
  const std::filesystem::path seen = dir.path() / "seen";
  const auto makeTool = [&](const std::filesystem::path& folder, const char* who) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "clockset") << "#!/bin/sh\necho " << who << " > '" << seen.string() << "'\n";
    std::filesystem::permissions(folder / "clockset", std::filesystem::perms::owner_all);
  };
  makeTool(bin, "real");
  const ProgramFolder folder = ProgramFolder::at(bin.string());
  ASSERT_TRUE(folder.held());
  std::filesystem::rename(bin, dir.path() / "bin.moved");
  makeTool(bin, "planted");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      HostToolLauncher().runInPlace(
          {"C:\\BIN\\CLOCKSET", bin.string() + "/clockset", "", folder.descriptor(), "clockset"});
    } catch (...) {
    }
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the tool did not run";
  EXPECT_EQ(kestrel_test::fileContent(seen), "real\n");
}

// The tool replaces the Control Center: a signal the Control Center was started ignoring (SIGHUP
// under nohup) stays ignored in it.
TEST(HostLauncher, ASignalIgnoredAtStartStaysIgnoredInTheTool) {
  const kestrel_test::TempDir dir("kestrel-cc");
  const std::string seen = (dir.path() / "status").string();
  const std::string tool = (dir.path() / "tailwipe").string();
  std::ofstream(tool) << "#!/bin/sh\ncat /proc/$$/status > '" << seen << "'\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGHUP, SIG_IGN);
    try {
      HostToolLauncher().runInPlace({"C:\\TAILWIPE", tool, ""});
    } catch (...) {
    }
    _exit(99);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the tool did not run";
  std::ifstream in(seen);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("SigIgn:");
  ASSERT_NE(at, std::string::npos);
  const unsigned long long ignored = std::strtoull(text.c_str() + at + 7, nullptr, 16);
  EXPECT_EQ((ignored >> (SIGHUP - 1)) & 1, 1u) << "the tool runs with SIGHUP at its default";
}

}  // namespace
}  // namespace control_center
