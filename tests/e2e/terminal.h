// A program running in a pseudo-terminal, watched through a terminal emulator (libvterm).
//
//   e2e::Terminal t({binDir + "/hexcraft"});          // 80 x 25, TERM=xterm-256color, UTF-8
//   ASSERT_TRUE(t.waitFor("Main Menu")) << t.screenText();
//   t.send(e2e::keys::CtrlF4);
//   auto status = t.waitExit();
//
// The emulator keeps the normal and the alternate screen apart, so once the program has left its
// full-screen mode the normal screen (what it printed before and after) can be read again. It
// answers the terminal queries a program sends (device attributes, cursor position). Mouse events
// are encoded the way the program asked for (SGR 1006, or the older encodings), and only when it
// asked for mouse reporting at all.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "keys.h"

namespace e2e {

using namespace std::chrono_literals;

// The folder of the running test program, where the suite's programs are built too.
std::string binDir();

struct ExitStatus {
  bool signaled = false;  // ended by a signal (then `signal`), else exited with `code`
  int code = 0;
  int signal = 0;
  std::string text() const;
};

// One cell of the emulator's screen. Colours are palette indexes (0-255) or -1 for the default.
struct ScreenCell {
  std::string text;  // UTF-8; a blank for an empty cell
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool underline = false;  // single, double or curly
};

class Terminal {
 public:
  struct Options {
    int rows = 25;
    int cols = 80;
    std::string cwd;                                       // empty: the current folder
    std::vector<std::pair<std::string, std::string>> env;  // set (or, with an empty value, kept out)
    // The answers to the program's questions about DEC private modes (DECRQM) that differ from
    // the emulator's own (which knows no 1036 and answers 0 for it): mode and value, 1 set, 2 reset.
    std::vector<std::pair<int, int>> modeAnswers;
    bool answersQueries = true;  // false: a terminal that answers no query at all
  };

  // Starts argv[0] (a path) with argv in a new pseudo-terminal, as the leader of a session of its
  // own with core dumps off. Throws std::system_error when the terminal cannot be made; a program
  // that cannot be started exits with status 127.
  explicit Terminal(std::vector<std::string> argv, int rows = 25, int cols = 80);
  Terminal(std::vector<std::string> argv, const Options& options);
  ~Terminal();  // kills the program when it still runs
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Input.
  void send(std::string_view bytes);
  void send(const Key& key);
  void type(std::string_view utf8) { send(utf8); }
  void mouseMove(int row, int col, int mods = 0);
  void mousePress(int row, int col, int button = 1, int mods = 0);
  void mouseRelease(int row, int col, int button = 1, int mods = 0);
  void click(int row, int col, int button = 1, int mods = 0);
  void doubleClick(int row, int col, int button = 1, int mods = 0);
  void wheel(int row, int col, bool up, int mods = 0);
  // The bytes the emulator sends for a key, in its current mode.
  std::string encode(const Key& key);

  // The screen shown now (the alternate one while the program uses it).
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  std::string row(int r) const;  // trailing blanks removed
  std::vector<std::string> screenRows() const;
  std::string screenText() const;  // rows joined with newlines, for failure messages
  ScreenCell cell(int r, int c) const;
  bool contains(std::string_view text) const;
  // Row and column of the first cell of `text` (searched row by row), if shown.
  std::optional<std::pair<int, int>> find(std::string_view text) const;

  // Terminal state the program set.
  bool altScreen() const { return altScreen_; }
  bool cursorVisible() const { return cursorVisible_; }
  std::pair<int, int> cursor() const;           // row, column
  int mouseMode() const { return mouseMode_; }  // 0 none, 1 clicks, 2 drags, 3 every move
  // The pseudo-terminal's settings as the program left them (readable after it ended, too).
  termios ttyModes() const;
  // The last word the program said of DEC private mode `mode` ('h' set, 'l' reset, 0 none) in
  // its output up to `end`.
  char lastModeWord(int mode, std::size_t end = std::string::npos) const;
  // All bytes the program has written so far.
  std::size_t bytesReceived() const { return output_.size(); }
  // Those bytes, for looking into a failure.
  const std::string& output() const { return output_; }

  // Reads the program's output for up to `timeout` until `done` holds; false on time-out.
  bool waitFor(const std::function<bool(const Terminal&)>& done, std::chrono::milliseconds timeout = 5s);
  bool waitFor(std::string_view text, std::chrono::milliseconds timeout = 5s);
  bool waitForGone(std::string_view text, std::chrono::milliseconds timeout = 5s);
  // Reads output until the program waits for input with nothing left to do: it has read every
  // byte sent to it, sleeps in poll or select, and all it wrote has been read. False on time-out
  // or when the program has ended.
  bool waitIdle(std::chrono::milliseconds timeout = 5s);
  // Reads output until nothing more arrives for `quiet` (or `timeout` passes).
  void settle(std::chrono::milliseconds quiet = 100ms, std::chrono::milliseconds timeout = 5s);
  // Waits for the program to end, reading its output to the last byte.
  std::optional<ExitStatus> waitExit(std::chrono::milliseconds timeout = 5s);
  bool running();
  pid_t pid() const { return pid_; }
  void kill(int signal);

  // Changes the terminal's size; the program gets SIGWINCH.
  void resize(int rows, int cols);

  // Reads what output is there, waiting up to `timeout` for some; false when none came.
  bool pump(std::chrono::milliseconds timeout);

 private:
  struct Emulator;
  void start(std::vector<std::string> argv, const Options& options);
  void writeToProgram(const char* bytes, std::size_t length);
  bool waitingForInput() const;
  void feedEmulator(std::string_view bytes);

  std::unique_ptr<Emulator> emu_;
  int rows_ = 25;
  int cols_ = 80;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  ExitStatus status_;
  std::string output_;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  int mouseMode_ = 0;
  std::string toProgram_;  // what the emulator answers, collected while it parses
  std::vector<std::pair<int, int>> modeAnswers_;
  bool answersQueries_ = true;
};

}  // namespace e2e
