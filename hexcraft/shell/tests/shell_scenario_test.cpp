// Whole runs of Hexcraft on the headless display with a clock the test moves: start-up and the
// way out, "/NOHI", the activity count, the fatal-error handler, File > Shell, About and Exit,
// and the main menu's rule that it closes last.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "activity_counter.h"
#include "command_shell.h"
#include "fake_clock.h"
#include "fake_shell.h"
#include "headless_display.h"
#include "hexcraft_app.h"
#include "memory_text_screen.h"
#include "message_box.h"
#include "run_error.h"
#include "step_script.h"

namespace hexcraft {
namespace {

using forms::kAltMask;
using forms::kCtrlMask;
namespace key = forms::key;

constexpr const char* kBanner =
    "Hexcraft v1.20 (Kestrel)               November 1, 1994\n"
    "Copyright (C) 1994 Kestrel Software.  All rights reserved.\n"
    "\n";

using forms::testing::FakeClock;

// A message box as it was when it opened.
struct SeenBox {
  std::string title;
  std::string text;
  bool screenHidden = false;
};

// A tool form that notes its unload requests in a shared log.
class FakeTool final : public forms::Form {
 public:
  FakeTool(const ShellForms& shell, std::string name, std::string& log)
      : Form(shell.app, std::move(name), forms::FormKind::Child, {1, 1, 8, 30}, "Tool"), log_(&log) {
    onLoad = [this] {
      ++loads;
      if (loadAction) loadAction();
      show();
    };
    onUnload = [this](bool& cancel) {
      if (unloadError != 0) {
        *log_ += this->name() + " error;";
        const int n = unloadError;
        unloadError = 0;
        throw platform::RunError(n);
      }
      cancel = refuse;
      *log_ += this->name() + (refuse ? " refused;" : ";");
    };
  }
  std::function<void()> loadAction;
  int loads = 0;
  bool refuse = false;
  int unloadError = 0;  // thrown (once) by the next unload request

 private:
  std::string* log_;
};

// One run: the display, the clock, the text screen in memory, and a script with one step per
// turn of the idle loop (step 0 runs before the first turn).
class ScriptedRun : public kestrel_test::StepScript {
 public:
  ScriptedRun() {
    clock.setSeconds(1000.25);
    app = std::make_unique<HexcraftApp>(display, clock, textScreen.screen(), shell);
    app->setIdleYield([this] { turn(); });
    // Boxes are noted and answered with Enter as soon as they wait for input.
    display.onIdle = [this] {
      auto* box = dynamic_cast<forms::MessageBoxForm*>(app->application().activeForm());
      if (box == nullptr || box == answered_) return;
      answered_ = box;
      boxes.push_back({box->caption(), box->control("lblText")->caption(), display.suspended()});
      log += "box;";
      display.key(key::Enter, 0, 13);
    };
  }
  ~ScriptedRun() { app.reset(); }
  ScriptedRun(const ScriptedRun&) = delete;
  ScriptedRun& operator=(const ScriptedRun&) = delete;

  int go(std::string_view commandLine = {}) {
    runNext();
    return app->run(commandLine);
  }
  std::string output() { return textScreen.output(); }
  // Registers a fake tool form under `name`.
  FakeTool*& tool(const std::string& name) {
    FakeTool*& slot = tools_[name];
    app->tools().add(name, [this, name, &slot](const ShellForms& shellForms) {
      ++made[name];
      auto form = std::make_unique<FakeTool>(shellForms, name, log);
      slot = form.get();
      return form;
    });
    return slot;
  }
  void press(int keyCode, int shift = 0, int charCode = 0) { display.key(keyCode, shift, charCode); }
  forms::Application& forms() { return app->application(); }

  kestrel_test::MemoryTextScreen textScreen;
  forms::HeadlessDisplay display;
  FakeClock clock;
  kestrel_test::FakeShell shell;
  std::unique_ptr<HexcraftApp> app;
  std::vector<SeenBox> boxes;
  std::map<std::string, int> made;
  std::string log;

 private:
  forms::MessageBoxForm* answered_ = nullptr;
  std::map<std::string, FakeTool*> tools_;
};

std::string activityLine(const std::string& duration) {
  return "Hexcraft v1.20 (Kestrel) active for " + duration + "...\n\n";
}

// ---------------------------------------------------------------------------------------------
// Start-up and the way out.

TEST(HexcraftRun, BannerComesBeforeTheFormsAndTheActivityLineAfterThem) {
  ScriptedRun r;
  std::string shownWhenFormsCameUp;
  r.display.onIdle = [&, answer = r.display.onIdle] {
    if (shownWhenFormsCameUp.empty() && r.display.presentCount() > 0) shownWhenFormsCameUp = r.output();
    answer();
  };
  r.steps = {[&] { r.press(key::A + ('X' - 'A'), kAltMask); }};  // the main menu's Exit
  EXPECT_EQ(r.go(), 0);
  EXPECT_EQ(shownWhenFormsCameUp, kBanner);
  EXPECT_EQ(r.output(), std::string(kBanner) + activityLine("0 seconds"));
  EXPECT_TRUE(r.display.suspended()) << "the forms screen is hidden at the end";
  EXPECT_EQ(r.forms().formCount(), 0);
  EXPECT_TRUE(r.boxes.empty());
}

TEST(HexcraftRun, MainMenuScreen) {
  ScriptedRun r;
  std::vector<std::string> rows;
  r.steps = {[] {},
             [&] {
               for (int row = 0; row < 21; ++row) rows.push_back(r.display.plainRow(row));
               r.app->mainMenu().cmdExit.press();
             }};
  ASSERT_EQ(r.go(), 0);
  ASSERT_EQ(rows.size(), 21u);
  const std::vector<std::string> want = {
      "                            Hexcraft v1.20 (Kestrel)                            ",
      " File                                                                           ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                                                                                ",
      "                   Main Menu  --  Hexcraft v1.20 (Kestrel)                      ",
      "       |                                                             |          ",
      "       |                                                             |          ",
      "       |                                                             |          ",
      "       |                          +---------------------------------+|          ",
      "       | >      Edit File       < |       Binary (HEX) editor       ||          ",
      "       |                          |                                 ||          ",
      "       |   View Compressed File   | View inside of compressed files ||          ",
      "       |                          |                                 ||          ",
      "       |    Edit Date and Time    | Edit the date and time of files ||          ",
      "       |                          |                                 ||          ",
      "       |           Exit           |      Leave Hexcraft v1.20       ||          ",
      "       |                          +---------------------------------+|          ",
      "       +-------------------------------------------------------------+          ",
      "                                                                                ",
  };
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << "row " << i;
}

// ---------------------------------------------------------------------------------------------
// "/NOHI".

TEST(NoHiSwitch, SettingsAfterStartUp) {
  const struct {
    const char* commandLine;
    bool reduced;
  } cases[] = {{"", false}, {"/NOHI", true}, {"  junk/nohiJUNK", true}, {"/NOH", false}};
  for (const auto& c : cases) {
    ScriptedRun r;
    std::vector<int> settings;
    r.forms().setDisplaySetting(7, 9);  // whatever stood there, it ends at 0
    r.steps = {[] {},
               [&] {
                 for (int i = 0; i <= 16; ++i) settings.push_back(r.forms().displaySetting(i));
                 r.press(key::A + ('X' - 'A'), kAltMask);
               }};
    ASSERT_EQ(r.go(c.commandLine), 0) << c.commandLine;
    for (int i = 0; i <= 16; ++i) {
      int want = forms::DisplaySettings::defaultValue(i);
      if (c.reduced && want > 7) want -= 8;
      if (i == 7) want = 0;
      if (i == 15) want = c.reduced ? 0 : 15;
      EXPECT_EQ(settings[static_cast<std::size_t>(i)], want) << c.commandLine << ", setting " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The activity count.

TEST(ActivityCounter, CountsChangesOfTheWholeSecondIncludingMidnight) {
  FakeClock clock;
  clock.setSeconds(10.2);
  ActivityCounter counter(clock);
  counter.start();
  const struct {
    double at;
    int32_t count;
  } steps[] = {{10.9, 0}, {11.0, 1}, {11.5, 1}, {500.0, 2}, {86399.9, 3}, {0.1, 4}, {0.7, 4}, {1.0, 5}};
  for (const auto& s : steps) {
    clock.setSeconds(s.at);
    counter.observe();
    EXPECT_EQ(counter.count(), s.count) << "at " << s.at;
  }
}

TEST(HexcraftRun, NoWholeSecondPassingCountsNothing) {
  ScriptedRun r;
  r.clock.setSeconds(42.0);
  r.steps = {[] {}, [] {}, [] {}, [&] { r.clock.setSeconds(42.999); }, [&] { r.app->mainMenu().cmdExit.press(); }};
  ASSERT_EQ(r.go(), 0);
  EXPECT_GE(r.turns, 4);
  EXPECT_EQ(r.output(), std::string(kBanner) + activityLine("0 seconds"));
}

TEST(HexcraftRun, AHandlerLastingAnHourAddsOneAndTheTurnsAfterItCount) {
  ScriptedRun r;
  FakeTool* editor = nullptr;
  r.app->tools().add("frmEditFile", [&](const ShellForms& shell) {
    auto form = std::make_unique<FakeTool>(shell, "frmEditFile", r.log);
    form->loadAction = [&] { r.clock.advance(3600000); };
    editor = form.get();
    return form;
  });
  r.steps = {
      [&] { r.press(key::A + ('E' - 'A'), kAltMask); },  // Edit File; its load takes an hour
      [&] { r.clock.advance(1000); },
      [&] { r.clock.advance(1000); },
      [&] {
        ASSERT_NE(editor, nullptr);
        editor->unload();
        r.app->mainMenu().cmdExit.press();
      },
  };
  ASSERT_EQ(r.go(), 0);
  // The hour inside the handler adds 1, each of the two later seconds 1.
  EXPECT_EQ(r.output(), std::string(kBanner) + activityLine("3 seconds"));
}

// ---------------------------------------------------------------------------------------------
// The fatal-error handler.

TEST(HexcraftRun, FatalErrorShowsThePlainScreenAndEndsWithoutTheActivityLine) {
  const struct {
    std::function<void()> fault;
    std::string errorLine;
  } cases[] = {
      {[] { throw platform::RunError(platform::kFileNotFound); }, "Error #53: File not found"},
      {[] { throw std::bad_alloc(); }, "Error #7: Out of memory"},
      {[] { throw std::logic_error("a fault of the program"); }, "Error #51: " + platform::errorText(51)},
  };
  for (const auto& c : cases) {
    ScriptedRun r;
    const std::string errorLine = c.errorLine;
    r.app->tools().add("frmCompressedFile", [&](const ShellForms& shell) {
      auto form = std::make_unique<FakeTool>(shell, "frmCompressedFile", r.log);
      form->loadAction = c.fault;
      return form;
    });
    r.steps = {[&] { r.press(key::A + ('C' - 'A'), kAltMask); }};
    EXPECT_EQ(r.go(), kFatalExitStatus) << errorLine;
    EXPECT_GT(r.display.presentCount(), 0) << "the forms were on the screen";
    EXPECT_TRUE(r.display.suspended()) << errorLine;
    EXPECT_EQ(r.output(),
              std::string(kBanner) + "\nHexcraft Fatal Error!  Terminating Execution...\n" + errorLine + "\n");
  }
}

// ---------------------------------------------------------------------------------------------
// The main menu closes last.

TEST(MainMenu, RefusesToUnloadWhileAnotherFormIsOpen) {
  const char* const openers[] = {"frmCompressedFile", "frmExtra"};
  for (const char* opener : openers) {
    ScriptedRun r;
    r.tool("frmCompressedFile");
    const std::string name = opener;
    r.steps = {
        [] {},
        [&] {
          if (name == "frmExtra") r.app->extra().load();
          else r.press(key::A + ('C' - 'A'), kAltMask);
        },
        [&] {
          EXPECT_EQ(r.forms().formCount(), 3) << name;
          r.app->mainMenu().cmdExit.press();
        },
        [&] {
          EXPECT_TRUE(r.app->mainMenu().loaded()) << name;
          EXPECT_TRUE(r.app->mdi().loaded()) << name;
          r.forms().unload(*r.forms().findForm(name));
          r.app->mainMenu().cmdExit.press();
        },
    };
    ASSERT_EQ(r.go(), 0) << name;
    ASSERT_EQ(r.boxes.size(), 1u) << name;
    EXPECT_EQ(r.boxes[0].text, "\"Main Menu\" must be the last form to be unloaded!");
    EXPECT_EQ(r.boxes[0].title, "Hexcraft");
    EXPECT_GE(r.turns, 3) << "the program kept running after the refusal";
  }
}

TEST(MainMenu, ArrowKeysMoveTheFocusBetweenTheButtonsAsTabDoes) {
  ScriptedRun r;
  std::vector<std::string> seen;
  const auto note = [&] {
    const forms::Control* c = r.app->mainMenu().activeControl();
    seen.push_back(c ? c->name() : "(none)");
  };
  r.steps = {[] {}, note};  // the first turn shows the menu with the focus on its first button
  for (int keyCode : {key::Down, key::Right, key::Up, key::Left, key::Up, key::Down}) {
    r.steps.push_back([&r, keyCode] { r.press(keyCode); });
    r.steps.push_back(note);
  }
  r.steps.push_back([&] { r.app->mainMenu().cmdExit.press(); });
  ASSERT_EQ(r.go(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"cmdEditFile", "cmdCompressedFile", "cmdSetDateTime", "cmdCompressedFile",
                                            "cmdEditFile", "cmdExit", "cmdEditFile"}))
      << "Up from the first button goes round to the last, as Shift+Tab does";
  EXPECT_EQ(r.forms().formCount(), 0) << "moving the focus opened nothing";
}

TEST(MainMenu, AToolButtonOpensOneCopyAndAButtonWithoutItsToolDoesNothing) {
  ScriptedRun r;
  FakeTool*& viewer = r.tool("frmCompressedFile");
  r.steps = {
      [&] { r.press(key::A + ('D' - 'A'), kAltMask); },  // no date and time editor in this run
      [&] {
        EXPECT_EQ(r.forms().formCount(), 2);
        r.app->mainMenu().cmdCompressedFile.press();
      },
      [&] { r.app->mainMenu().cmdCompressedFile.press(); },
      [&] {
        EXPECT_EQ(r.forms().formCount(), 3);
        viewer->unload();
        r.app->mainMenu().cmdExit.press();
      },
  };
  ASSERT_EQ(r.go(), 0);
  EXPECT_EQ(r.made["frmCompressedFile"], 1);
  EXPECT_EQ(viewer->loads, 1);
}

// ---------------------------------------------------------------------------------------------
// The File menu.

TEST(FileMenu, AboutBoxByMenuKeys) {
  const struct {
    const char* name;
    std::vector<forms::KeyInput> keys;
  } cases[] = {
      {"F10, A", {{key::F10, 0, 0}, {key::A, 0, 'a'}}},
      {"Alt+F, A", {{key::A + ('F' - 'A'), kAltMask, 0}, {key::A, 0, 'a'}}},
      {"F10, Down, Enter", {{key::F10, 0, 0}, {key::Down, 0, 0}, {key::Enter, 0, 13}}},
  };
  for (const auto& c : cases) {
    ScriptedRun r;
    r.steps = {[&] {
                 for (const auto& k : c.keys) r.press(k.keyCode, k.shift, k.charCode);
               },
               [&] { r.app->mainMenu().cmdExit.press(); }};
    ASSERT_EQ(r.go(), 0) << c.name;
    EXPECT_EQ(r.shell.runs, 0) << c.name;
    ASSERT_EQ(r.boxes.size(), 1u) << c.name;
    EXPECT_EQ(r.boxes[0].title, "About");
    EXPECT_EQ(r.boxes[0].text,
              "Hexcraft v1.20 (Kestrel)\r\nCopyright (C) 1994 Kestrel Software.  All rights reserved.");
  }
}

TEST(FileMenu, ShellHidesTheScreenRunsTheInterpreterAndComesBack) {
  ScriptedRun r;
  bool hiddenWhileRunning = false;
  int presentsBefore = 0;
  r.shell.action = [&] {
    hiddenWhileRunning = r.display.suspended();
    presentsBefore = r.display.presentCount();
    r.forms().setDisplaySetting(7, 4);
  };
  r.steps = {[&] {
               r.press(key::A + ('F' - 'A'), kAltMask);
               r.press(key::A + ('H' - 'A'), 0, 'h');
             },
             [&] {
               EXPECT_EQ(r.shell.runs, 1);
               EXPECT_FALSE(r.display.suspended());
               EXPECT_GT(r.display.presentCount(), presentsBefore) << "the screen is drawn again";
               EXPECT_EQ(r.display.plainRow(11).substr(7, 26), "| >      Edit File       <");
               EXPECT_EQ(r.forms().displaySetting(7), 0);
               r.app->mainMenu().cmdExit.press();
             }};
  ASSERT_EQ(r.go(), 0);
  EXPECT_TRUE(hiddenWhileRunning);
  EXPECT_TRUE(r.boxes.empty());
}

TEST(FileMenu, ShellThatCannotStartIsReportedOnTheFormsScreenAndTheRestFollows) {
  ScriptedRun r;
  r.shell.action = [&] {
    r.forms().setDisplaySetting(7, 4);
    throw platform::RunError(platform::kFileNotFound);
  };
  r.steps = {[&] {
               r.press(key::A + ('F' - 'A'), kAltMask);
               r.press(key::A + ('H' - 'A'), 0, 'h');
             },
             [&] {
               EXPECT_FALSE(r.display.suspended());
               EXPECT_EQ(r.forms().displaySetting(7), 0);
               r.app->mainMenu().cmdExit.press();
             }};
  ASSERT_EQ(r.go(), 0);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0].text, "Error #53, File not found");
  EXPECT_EQ(r.boxes[0].title, "Hexcraft v1.20 Error!");
  EXPECT_FALSE(r.boxes[0].screenHidden) << "the box can be seen";
}

TEST(FileMenu, ExitAsksEveryFormInOrderAndARefusalStopsOnlyItsOwnRequest) {
  ScriptedRun r;
  FakeTool*& viewer = r.tool("frmCompressedFile");
  FakeTool*& editor = r.tool("frmEditFile");
  FakeTool*& stamper = r.tool("frmSetDateAndTime");
  r.steps = {
      [] {},
      [&] {
        for (const char* name : {"frmSetDateAndTime", "frmEditFile", "frmCompressedFile"})
          r.app->tools().load(name, ShellForms{r.forms(), r.app->mainMenu(), r.app->extra()});
        r.app->extra().load();
        editor->refuse = true;  // the user keeps the unsaved changes
        r.press(key::F4, kCtrlMask);
      },
      [&] {
        EXPECT_EQ(r.log,
                  "frmCompressedFile;frmEditFile refused;frmSetDateAndTime;box;"  // the requests in order
                  "frmEditFile refused;box;");                                    // the frame's own round
        EXPECT_FALSE(viewer->loaded());
        EXPECT_FALSE(stamper->loaded());
        EXPECT_FALSE(r.app->extra().loaded());
        EXPECT_TRUE(editor->loaded());
        EXPECT_TRUE(r.app->mainMenu().loaded());
        EXPECT_TRUE(r.app->mdi().loaded());
        EXPECT_FALSE(r.display.suspended());
        r.log.clear();
        editor->refuse = false;
        r.press(key::F4, kCtrlMask);
      },
  };
  ASSERT_EQ(r.go(), 0);
  EXPECT_EQ(r.log, "frmEditFile;");
  EXPECT_EQ(r.forms().formCount(), 0);
  EXPECT_EQ(r.output(), std::string(kBanner) + activityLine("0 seconds"));
}

TEST(FileMenu, ExitGoesOnPastAnErrorInOneRequest) {
  ScriptedRun r;
  FakeTool*& viewer = r.tool("frmCompressedFile");
  FakeTool*& stamper = r.tool("frmSetDateAndTime");
  r.steps = {[] {},
             [&] {
               r.app->tools().load("frmCompressedFile", ShellForms{r.forms(), r.app->mainMenu(), r.app->extra()});
               r.app->tools().load("frmSetDateAndTime", ShellForms{r.forms(), r.app->mainMenu(), r.app->extra()});
               viewer->unloadError = platform::kDeviceIoError;
               r.press(key::F4, kCtrlMask);
             }};
  ASSERT_EQ(r.go(), 0);
  // The failed request had no effect; the viewer closed when the frame closed its children.
  EXPECT_EQ(r.log, "frmCompressedFile error;frmSetDateAndTime;box;frmCompressedFile;");
  EXPECT_FALSE(stamper->loaded());
  EXPECT_EQ(r.forms().formCount(), 0);
  EXPECT_EQ(r.output(), std::string(kBanner) + activityLine("0 seconds"));
}

}  // namespace
}  // namespace hexcraft
