#include "forms/ncurses_display.h"

#define NCURSES_WIDECHAR 1
#include <ncurses.h>

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "forms/terminal_charset.h"
#include "forms/terminal_guard.h"
#include "forms/terminal_keys.h"
#include "forms/terminal_layout.h"
#include "forms/terminal_palette.h"
#include "run_error.h"

namespace forms {

namespace {

// xterm's mode that reports every mouse move, also without a button held. ncurses itself only
// asks for presses and releases.
constexpr const char* kMotionOn = "\x1b[?1003h";
constexpr const char* kMotionOff = "\x1b[?1003l";
// Every mouse mode off, for giving the terminal back after a crash.
constexpr const char* kMouseOff = "\x1b[?1003l\x1b[?1002l\x1b[?1006l\x1b[?1000l";
// Codes handed to key sequences that the terminal description lacks; above ncurses' own.
constexpr int kFirstOwnKeyCode = 2048;

bool isString(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(static_cast<intptr_t>(-1)); }

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  return isString(s) ? std::string(s) : std::string();
}

// Bytes for the terminal that ncurses knows nothing of, after everything ncurses has sent.
void sendRaw(std::string_view bytes) {
  std::fflush(stdout);
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool localeIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (current == nullptr || std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0) {
    // The program left the locale alone: take the user's, which the terminal speaks.
    std::setlocale(LC_CTYPE, "");
  }
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

struct NcursesDisplay::Impl {
  std::optional<TerminalGuard> guard;
  SCREEN* screen = nullptr;
  bool utf8 = false;
  bool mouse = false;
  TerminalPalette palette{0, 0};
  TerminalLayout layout{0, 0};
  ScreenImage image;         // the last image presented
  ScreenImage shown;         // what the terminal window holds of it
  bool shownValid = false;   // false: the next draw writes every cell
  bool suspended = false;
  int cursorShown = -1;      // the last curs_set value
  int heldButton = 0;
  std::deque<InputEvent> pending;
  std::optional<std::pair<int, wint_t>> lookahead;  // input read ahead after an Esc
  std::unordered_map<int, KeyInput> keys;            // ncurses key codes to key strokes
  std::array<wchar_t, 256> glyphs{};

  Impl();
  ~Impl();

  void setUpKeys();
  void draw(bool whole);
  void writeRow(int row);
  void drawEnlargeMessage();
  void placeCursor();
  void leaveScreen();
  void enterScreen();
  void serviceSignals();
  std::optional<InputEvent> readEvent();
  std::optional<InputEvent> readMouse();
  InputEvent resized();
};

NcursesDisplay::Impl::Impl() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    throw platform::RunError(platform::kDeviceUnavailable, ENOTTY);
  }
  utf8 = localeIsUtf8();
  termios saved{};
  if (::tcgetattr(STDOUT_FILENO, &saved) != 0) throw platform::RunError(platform::kDeviceUnavailable, errno);
  // Installed before ncurses starts, so that ncurses leaves these signals to it.
  guard.emplace(STDOUT_FILENO, saved);

  // What the program printed so far belongs on the plain text screen, before ncurses' output.
  std::fflush(stdout);
  std::fflush(stderr);
  screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) throw platform::RunError(platform::kDeviceUnavailable, 0);
  set_term(screen);
  guard->chainResizeSignal();

  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(25);
  // cbreak keeps Ctrl+C, Ctrl+\ and Ctrl+Z as signals; flow control and Ctrl+V go.
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) == 0) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    mode.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &mode);
    def_prog_mode();
  }

  if (has_colors() && start_color() == OK) palette = TerminalPalette(COLORS, COLOR_PAIRS);

  const std::string kmous = capability("kmous");
  if (kmous.starts_with("\x1b[") && mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) != 0) {
    mouse = true;
    mouseinterval(0);
  }

  setUpKeys();
  for (int c = 0; c < 256; ++c) {
    glyphs[static_cast<std::size_t>(c)] = static_cast<wchar_t>(terminalCharacter(static_cast<uint8_t>(c), utf8));
  }

  std::string reset = mouse ? kMouseOff : "";
  reset += "\x1b[0m";
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) reset += capability(name);
  guard->setResetSequence(reset);
  guard->setActive(true);

  draw(true);
  if (mouse) sendRaw(kMotionOn);
}

NcursesDisplay::Impl::~Impl() {
  if (screen == nullptr) return;
  if (!suspended) leaveScreen();
  delscreen(screen);
}

void NcursesDisplay::Impl::setUpKeys() {
  for (const auto& name : knownKeyCapabilities()) {
    const char* bytes = tigetstr(name.c_str());
    if (!isString(bytes)) continue;
    const int code = key_defined(bytes);
    if (code > 0) keys.emplace(code, *keyForCapability(name));
  }
  // Sequences of xterm-like terminals that the terminal description does not name.
  int code = kFirstOwnKeyCode;
  for (const auto& sequence : xtermKeySequences()) {
    if (key_defined(sequence.bytes.c_str()) != 0) continue;  // known, or clashes with a known one
    while (true) {
      char* bound = keybound(code, 0);
      if (bound == nullptr) break;
      std::free(bound);
      ++code;
    }
    if (define_key(sequence.bytes.c_str(), code) == OK) keys.emplace(code++, sequence.key);
  }
}

void NcursesDisplay::Impl::draw(bool whole) {
  const TerminalLayout now(LINES, COLS);
  if (!(now == layout)) {
    layout = now;
    whole = true;
  }
  if (whole) {
    werase(stdscr);
    shownValid = false;
  }
  if (!layout.fits()) {
    if (whole) drawEnlargeMessage();
  } else {
    for (int row = 0; row < kScreenRows; ++row) {
      bool changed = !shownValid;
      for (int col = 0; col < kScreenCols && !changed; ++col) changed = !(image.at(row, col) == shown.at(row, col));
      if (changed) writeRow(row);
    }
    shown = image;
    shownValid = true;
  }
  placeCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void NcursesDisplay::Impl::writeRow(int row) {
  std::array<cchar_t, kScreenCols> cells{};
  for (int col = 0; col < kScreenCols; ++col) {
    const Cell& cell = image.at(row, col);
    const TerminalPen pen = palette.penFor(cell.attr);
    if (pen.newPair) {
      init_pair(static_cast<short>(pen.pair), static_cast<short>(pen.foreground), static_cast<short>(pen.background));
    }
    attr_t attrs = WA_NORMAL;
    if (pen.bold) attrs |= WA_BOLD;
    if (pen.reverse) attrs |= WA_REVERSE;
    const wchar_t text[2] = {glyphs[cell.ch], L'\0'};
    setcchar(&cells[static_cast<std::size_t>(col)], text, attrs, static_cast<short>(pen.pair), nullptr);
  }
  mvwadd_wchnstr(stdscr, layout.top() + row, layout.left(), cells.data(), kScreenCols);
}

void NcursesDisplay::Impl::drawEnlargeMessage() {
  const auto lines = layout.enlargeMessage();
  const int count = static_cast<int>(lines.size());
  int y = std::max((layout.terminalRows() - count) / 2, 0);
  for (const auto& line : lines) {
    if (y >= layout.terminalRows()) break;
    const int x = std::max((layout.terminalCols() - static_cast<int>(line.size())) / 2, 0);
    mvwaddnstr(stdscr, y++, x, line.c_str(), static_cast<int>(line.size()));
  }
}

void NcursesDisplay::Impl::placeCursor() {
  const bool visible = layout.fits() && image.cursorVisible && image.cursorRow >= 0 && image.cursorRow < kScreenRows &&
                       image.cursorCol >= 0 && image.cursorCol < kScreenCols;
  if (visible) wmove(stdscr, layout.top() + image.cursorRow, layout.left() + image.cursorCol);
  const int wanted = visible ? 1 : 0;
  if (wanted != cursorShown) {
    curs_set(wanted);
    cursorShown = wanted;
  }
}

void NcursesDisplay::Impl::leaveScreen() {
  if (mouse) sendRaw(kMotionOff);
  endwin();
  guard->setActive(false);
  suspended = true;
}

void NcursesDisplay::Impl::enterScreen() {
  std::fflush(stdout);
  std::fflush(stderr);
  guard->setActive(true);
  suspended = false;
  if (mouse) mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  cursorShown = -1;
  clearok(curscr, TRUE);
  draw(true);
  if (mouse) sendRaw(kMotionOn);
}

void NcursesDisplay::Impl::serviceSignals() {
  guard->drainWake();
  bool redrawn = false;
  if (guard->takeStopRequest()) {
    const bool wasShown = !suspended;
    if (wasShown) leaveScreen();
    guard->stopProcess();
    if (wasShown) enterScreen();
    redrawn = true;
  }
  if (guard->takeRedrawRequest() && !redrawn && !suspended) {
    // Continued after a stop that was not ours: the terminal may have been set up anew.
    reset_prog_mode();
    clearok(curscr, TRUE);
    draw(true);
  }
}

std::optional<InputEvent> NcursesDisplay::Impl::readEvent() {
  while (true) {
    int kind = ERR;
    wint_t ch = 0;
    if (lookahead) {
      std::tie(kind, ch) = *lookahead;
      lookahead.reset();
    } else {
      wtimeout(stdscr, 0);
      kind = wget_wch(stdscr, &ch);
    }
    if (kind == ERR) return std::nullopt;
    if (kind == KEY_CODE_YES && static_cast<int>(ch) == KEY_RESIZE) return resized();
    if (!layout.fits()) {
      // While the terminal is too small to show the screen, what the user types or clicks is
      // dropped: nothing may act on a screen the user cannot see.
      if (kind == KEY_CODE_YES && static_cast<int>(ch) == KEY_MOUSE) {
        MEVENT ignored{};
        getmouse(&ignored);
      }
      continue;
    }
    if (kind == KEY_CODE_YES) {
      const int code = static_cast<int>(ch);
      if (code == KEY_MOUSE) {
        if (auto event = readMouse()) return event;
        continue;
      }
      if (auto it = keys.find(code); it != keys.end()) return it->second;
      continue;  // a key the PC keyboard has no counterpart for
    }
    if (ch == 27) {
      // ncurses has waited for the rest of a key sequence already: what follows at once is a
      // character typed with Alt, or a key of its own.
      wint_t next = 0;
      wtimeout(stdscr, 0);
      const int nextKind = wget_wch(stdscr, &next);
      if (nextKind == OK) {
        if (auto alt = altKeyForCharacter(static_cast<char32_t>(next))) return *alt;
      }
      if (nextKind != ERR) lookahead.emplace(nextKind, next);
      return KeyInput{key::Escape, 0, 27};
    }
    if (auto k = keyForCharacter(static_cast<char32_t>(ch))) return *k;
    // A character that code page 437 lacks types nothing.
  }
}

std::optional<InputEvent> NcursesDisplay::Impl::readMouse() {
  MEVENT event{};
  if (getmouse(&event) != OK) return std::nullopt;
  const mmask_t state = event.bstate;
  int shift = 0;
  if (state & BUTTON_SHIFT) shift |= kShiftMask;
  if (state & BUTTON_CTRL) shift |= kCtrlMask;
  if (state & BUTTON_ALT) shift |= kAltMask;
  const auto at = layout.toScreen(event.y, event.x);
  auto make = [&](MouseAction action, int button, ScreenCell cell) {
    return MouseInput{action, button, cell.row, cell.col, shift};
  };
  if (state & BUTTON4_PRESSED) {
    if (at) return make(MouseAction::WheelUp, 0, *at);
    return std::nullopt;
  }
  if (state & BUTTON5_PRESSED) {
    if (at) return make(MouseAction::WheelDown, 0, *at);
    return std::nullopt;
  }
  // Pressed, released, clicked, double-clicked, triple-clicked.
  const std::array<std::array<mmask_t, 5>, 3> buttons{{
      {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, BUTTON1_DOUBLE_CLICKED, BUTTON1_TRIPLE_CLICKED},
      {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, BUTTON3_DOUBLE_CLICKED, BUTTON3_TRIPLE_CLICKED},
      {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED, BUTTON2_DOUBLE_CLICKED, BUTTON2_TRIPLE_CLICKED},
  }};
  // The PC numbers the buttons left 1, right 2, middle 3; ncurses left 1, middle 2, right 3.
  for (int i = 0; i < 3; ++i) {
    const int button = i + 1;
    const auto& masks = buttons[static_cast<std::size_t>(i)];
    if (state & masks[0]) {
      if (!at) return std::nullopt;
      heldButton = button;
      return make(MouseAction::Press, button, *at);
    }
    if (state & masks[1]) {
      // A release outside the screen still ends a drag that began on it: at the nearest cell.
      const bool held = heldButton == button;
      if (held) heldButton = 0;
      const auto near = held ? layout.toScreenClamped(event.y, event.x) : at;
      if (!near) return std::nullopt;
      return make(MouseAction::Release, button, *near);
    }
    // ncurses joins presses and releases that arrive together into clicks, even with no click
    // interval: they are taken apart again, as the toolkit times double-clicks itself.
    for (int clicks = 1; clicks <= 3; ++clicks) {
      if (!(state & masks[static_cast<std::size_t>(clicks + 1)])) continue;
      if (!at) return std::nullopt;
      for (int n = 0; n < clicks; ++n) {
        if (n > 0) pending.push_back(make(MouseAction::Press, button, *at));
        pending.push_back(make(MouseAction::Release, button, *at));
      }
      return make(MouseAction::Press, button, *at);
    }
  }
  if (state & REPORT_MOUSE_POSITION) {
    if (at) return make(MouseAction::Move, heldButton, *at);
  }
  return std::nullopt;
}

InputEvent NcursesDisplay::Impl::resized() {
  clearok(curscr, TRUE);
  draw(true);
  return ResizeInput{LINES, COLS};
}

NcursesDisplay::NcursesDisplay() : impl_(std::make_unique<Impl>()) {}

NcursesDisplay::~NcursesDisplay() = default;

void NcursesDisplay::present(const ScreenImage& image) {
  impl_->image = image;
  if (!impl_->suspended) impl_->draw(false);
}

std::optional<InputEvent> NcursesDisplay::waitInput(std::chrono::milliseconds timeout) {
  Impl& d = *impl_;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    d.serviceSignals();
    if (!d.pending.empty()) {
      InputEvent event = d.pending.front();
      d.pending.pop_front();
      return event;
    }
    if (!d.suspended) {
      if (auto event = d.readEvent()) return event;
      if (!d.pending.empty()) continue;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Sleep until input, a signal or the deadline: an idle program uses no processor time.
    std::array<pollfd, 2> fds{{{d.guard->wakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    const nfds_t count = d.suspended ? 1 : 2;
    ::poll(fds.data(), count, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 1 << 30)));
  }
}

void NcursesDisplay::suspend() {
  if (!impl_->suspended) impl_->leaveScreen();
}

void NcursesDisplay::resume() {
  if (impl_->suspended) impl_->enterScreen();
}

bool NcursesDisplay::suspended() const { return impl_->suspended; }

}  // namespace forms
