// What the end-to-end tests of the suite's programs share: a scratch folder for a test's own
// files, a program started in it, the wait for a main menu, a file picked in the file dialog and
// the check that the terminal was given back.
//
//   e2e::ScratchFolder folder("editor-e2e");
//   folder.write("DATA.BIN", bytes);
//   e2e::Terminal t({e2e::programPath("hexcraft")}, e2e::startedIn(folder.path()));
//   ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
//   t.send(e2e::keys::alt('e'));
//   ASSERT_TRUE(e2e::pickFile(t, "Open File", "DATA.BIN"));
#pragma once

#include <stdlib.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "temp_dir.h"
#include "terminal.h"

namespace e2e {

// A folder of its own under the system's temporary folder, removed with all it holds at the end.
// path() is empty when the folder could not be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) : dir_(prefix) {}

  const std::filesystem::path& path() const { return dir_.path(); }

  // Writes `bytes` to `relative`, making the folders on the way.
  void write(const std::filesystem::path& relative, std::string_view bytes) const {
    std::filesystem::create_directories((path() / relative).parent_path());
    std::ofstream(path() / relative, std::ios::binary) << bytes;
  }
  // The bytes of `relative` (empty when it cannot be read).
  std::string read(const std::filesystem::path& relative) const {
    std::ifstream in(path() / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A shell script `name` with `body`, made executable; its full path.
  std::string script(const std::string& name, std::string_view body) const {
    const std::filesystem::path file = path() / name;
    std::ofstream(file) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file.string();
  }

 private:
  kestrel_test::TempDir dir_;
};

// The suite's program `name`, built beside the test program.
inline std::string programPath(std::string_view name) { return binDir() + "/" + std::string(name); }

// Terminal options for a program started in `folder`.
inline Terminal::Options startedIn(const std::filesystem::path& folder) {
  Terminal::Options options;
  options.cwd = folder.string();
  return options;
}

// Waits until every one of `texts` of a program's main menu is on the screen (the last of them
// being the last the menu draws), then until Hexcraft waits for a key.
inline testing::AssertionResult mainMenuShown(Terminal& t, std::initializer_list<std::string_view> texts,
                                              std::chrono::milliseconds timeout = 10s) {
  const auto all = [texts](const Terminal& s) {
    for (const auto text : texts)
      if (!s.contains(text)) return false;
    return true;
  };
  if (t.waitFor(all, timeout) && t.waitIdle()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no main menu on the screen:\n" << t.screenText();
}

// Hexcraft's main menu: the Exit button's description is the last line of it that is drawn.
inline testing::AssertionResult hexcraftMainMenuShown(Terminal& t) {
  return mainMenuShown(t, {"Main Menu", "Leave Hexcraft v1.20"});
}

// Back at Hexcraft's main menu after a tool was left: waits for it, then presses its Exit (Alt+X).
inline testing::AssertionResult exitAtHexcraftMainMenu(Terminal& t) {
  if (!t.waitFor("Leave Hexcraft v1.20"))
    return testing::AssertionFailure() << "the main menu is not back:\n" << t.screenText();
  if (!t.waitIdle()) return testing::AssertionFailure() << "the main menu waits for no key:\n" << t.screenText();
  t.send(keys::alt('x'));
  return testing::AssertionSuccess();
}

// In an open file dialog titled `title`: waits until the list shows `name`, types it into the name
// box and presses Enter.
inline testing::AssertionResult pickFile(Terminal& t, std::string_view title, std::string_view name) {
  if (!t.waitFor(title)) return testing::AssertionFailure() << "no \"" << title << "\" dialog:\n" << t.screenText();
  if (!t.waitFor(name)) return testing::AssertionFailure() << "the list lacks " << name << ":\n" << t.screenText();
  if (!t.waitIdle()) return testing::AssertionFailure() << "the dialog waits for no key:\n" << t.screenText();
  t.type(name);
  t.send(keys::Enter);
  return testing::AssertionSuccess();
}

// The program ends within 10 s with status 0, not by a signal.
inline testing::AssertionResult exitsWithZero(Terminal& t) {
  const auto status = t.waitExit(std::chrono::seconds(10));
  if (!status) return testing::AssertionFailure() << "still running:\n" << t.screenText();
  if (status->signaled || status->code != 0) return testing::AssertionFailure() << status->text();
  return testing::AssertionSuccess();
}

// The terminal as it was before the program took it: normal screen, cursor shown, no mouse
// reporting, xterm's own way of sending Alt, line editing and echo on.
inline testing::AssertionResult terminalGivenBack(const Terminal& t) {
  if (t.altScreen()) return testing::AssertionFailure() << "still on the alternate screen";
  if (!t.cursorVisible()) return testing::AssertionFailure() << "the cursor is hidden";
  if (t.mouseMode() != 0) return testing::AssertionFailure() << "mouse reporting is still on";
  // xterm was asked to send Alt as Esc while the forms were shown: the last word must take it back.
  if (const auto asked = t.output().rfind("\x1b[?1036");
      asked != std::string::npos && t.output().compare(asked, 8, "\x1b[?1036l") != 0)
    return testing::AssertionFailure() << "xterm is left sending Alt as Esc";
  const termios modes = t.ttyModes();
  if ((modes.c_lflag & ICANON) == 0 || (modes.c_lflag & ECHO) == 0)
    return testing::AssertionFailure() << "the terminal is left without line editing or echo";
  return testing::AssertionSuccess();
}

}  // namespace e2e
