// A whole Hexcraft run on a headless display, driven by steps: each time input runs out, the next
// step queued for the form that takes the keys runs; a form without a step ends the test's input.
//
//   struct ViewerRun : ScriptedHexcraftRun<forms::HeadlessDisplay> { ... install the tools ... };
//   ViewerRun run;
//   run.then("frmMainMenu", [&] { run.altKey('C'); });
//   run.then("frmCmnDlg", [&] { run.answer(dosPath); });
//   EXPECT_EQ(run.runToEnd(), 0);
//
// The display is a forms::HeadlessDisplay, or a display that wraps one and is named to
// headlessOf() (found next to that display's type).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_shell.h"
#include "headless_display.h"
#include "hexcraft_app.h"
#include "host_file_system.h"
#include "memory_text_screen.h"

namespace hexcraft::testing {

inline forms::HeadlessDisplay& headlessOf(forms::HeadlessDisplay& display) { return display; }

template <class DisplayT>
class ScriptedHexcraftRun {
 public:
  ScriptedHexcraftRun() : app(display, clock, textScreen.screen(), shell, &files) {
    app.setIdleYield([] {});
    headless().onIdle = [this] { runNextStep(); };
  }
  ScriptedHexcraftRun(const ScriptedHexcraftRun&) = delete;
  ScriptedHexcraftRun& operator=(const ScriptedHexcraftRun&) = delete;

  // Queues `step` for the next time `form` takes the keys with no input left.
  void then(const std::string& form, std::function<void()> step) { steps[form].push_back(std::move(step)); }
  void altKey(char letter) { headless().key(letter, forms::kAltMask, 0); }
  void enter() { headless().key(forms::key::Enter, 0, 13); }
  void escape() { headless().key(forms::key::Escape, 0, 27); }
  // Types a text into the box that has the keys and confirms it.
  void answer(const std::string& text) {
    headless().type(text);
    enter();
  }
  // Runs Hexcraft until its main menu is left; the run's exit status.
  int runToEnd() { return app.run(""); }

  forms::HeadlessDisplay& headless() { return headlessOf(display); }

  kestrel_test::MemoryTextScreen textScreen;
  DisplayT display;
  forms::testing::FakeClock clock;
  kestrel_test::FakeShell shell;
  forms::HostFileSystem files;
  HexcraftApp app;
  std::map<std::string, std::vector<std::function<void()>>> steps;

 private:
  void runNextStep() {
    forms::Form* active = app.application().activeForm();
    const std::string name = active ? active->name() : "";
    const auto it = steps.find(name);
    if (it == steps.end() || it->second.empty()) return;
    auto step = std::move(it->second.front());
    it->second.erase(it->second.begin());
    step();
  }
};

}  // namespace hexcraft::testing
