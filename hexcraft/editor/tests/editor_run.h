// A whole Hexcraft run on the headless display with the hex editor installed, for the scenario
// tests of the whole-file commands: the main menu opens the editor, the real file-open dialog
// picks a file of a fresh test folder, and each time input runs out the next step queued for
// the form that takes the keys runs (a form without a step ends the test's input).
//
// Every screen presented is looked at for the status window's texts, so a test can tell what
// the status window showed while a command ran.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dos_path.h"
#include "frm_edit_file.h"
#include "headless_display.h"
#include "scripted_hexcraft_run.h"
#include "temp_dir.h"

namespace hexcraft::testing {

// The headless display, with the status window's texts collected from every screen shown.
class StatusRecordingDisplay final : public forms::Display {
 public:
  void present(const forms::ScreenImage& image) override {
    inner.present(image);
    for (int r = 0; r < forms::kScreenRows; ++r) {
      const std::string row = inner.plainRow(r);
      for (const char* start : {"Building New File", "Expanding File", "Searching... Byte"}) {
        const auto at = row.find(start);
        if (at == std::string::npos) continue;
        const auto end = row.find('|', at);
        std::string text = row.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (statusTexts.empty() || statusTexts.back() != text) statusTexts.push_back(text);
      }
    }
  }
  std::optional<forms::InputEvent> waitInput(std::chrono::milliseconds timeout) override {
    return inner.waitInput(timeout);
  }
  void suspend() override { inner.suspend(); }
  void resume() override { inner.resume(); }
  bool suspended() const override { return inner.suspended(); }

  forms::HeadlessDisplay inner;
  std::vector<std::string> statusTexts;
};

inline forms::HeadlessDisplay& headlessOf(StatusRecordingDisplay& display) { return display.inner; }

struct EditorRun : ScriptedHexcraftRun<StatusRecordingDisplay> {
  EditorRun() {
    app.tools().add("frmEditFile", [](const ShellForms& s) { return std::make_unique<FrmEditFile>(s); });
  }

  FrmEditFile& editor() { return *dynamic_cast<FrmEditFile*>(app.tools().form("frmEditFile")); }
  // The caption of the box that takes the keys, and whether `text` is on the screen now.
  std::string activeCaption() { return app.application().activeForm()->caption(); }
  bool shows(const std::string& text) {
    app.application().refresh();
    return display.inner.find(text).first != -1;
  }

  // Opens the editor on `dosPath`, runs `steps` queued after it, exits the editor (answering
  // "Save Block?" with No when asked) and Hexcraft; the run's exit status.
  int editFile(const std::string& dosPath) {
    steps["frmMainMenu"].insert(steps["frmMainMenu"].begin(), [this] { altKey('E'); });
    then("frmCmnDlg", [this, dosPath] { answer(dosPath); });
    then("frmMainMenu", [this] { altKey('X'); });
    return runToEnd();
  }
  // Queues the editor's Exit as the last step of the editor.
  void thenExit() {
    then("frmEditFile", [this] { altKey('X'); });
  }
};

}  // namespace hexcraft::testing
