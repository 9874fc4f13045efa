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
#include "forms/terminal_escape.h"
#include "forms/terminal_guard.h"
#include "forms/terminal_keys.h"
#include "forms/terminal_layout.h"
#include "forms/terminal_modes.h"
#include "forms/terminal_mouse.h"
#include "forms/terminal_palette.h"
#include "run_error.h"

namespace forms {

namespace {

// Codes handed to key sequences that the terminal description lacks; above ncurses' own. The
// first two stand for the prefixes of mouse reports, which the adapter reads itself.
constexpr int kSgrMouseCode = 2048;
constexpr int kLegacyMouseCode = 2049;
constexpr int kFirstOwnKeyCode = 2050;
// How long the rest of a mouse report may take once its prefix has come; terminals send a report
// in one piece, so this only matters on a slow line.
constexpr int kMouseReportWaitMs = 100;
// How long the terminal may take to answer the questions about its modes when it does not answer
// them at all (a terminal that answers ends the wait with its last answer).
constexpr std::chrono::milliseconds kModeAnswerWait{1000};
// The most bytes typed ahead of the forms screen that are read as input afterwards.
constexpr std::size_t kMostTypedAhead = 64;

using Clock = std::chrono::steady_clock;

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

// The plain colours, the cursor shown, the keypad and the plain screen back: what an end gives
// the terminal in any case.
std::string basicResetSequence() {
  std::string reset = "\x1b[0m";
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) reset += capability(name);
  return reset;
}

}  // namespace

struct NcursesDisplay::Impl {
  std::function<void()> reprintPlainScreen;
  bool alternateScreen = true;  // the terminal keeps the plain screen apart from the forms screen
  std::optional<TerminalGuard> guard;
  SCREEN* screen = nullptr;
  bool utf8 = false;
  bool mouse = false;
  // The terminal cannot underline in colour (the Linux console's "ncv"): an underlined cell,
  // an access letter, gets a foreground of its own instead.
  bool underlineInColourFails = false;
  TerminalPalette palette{0, 0};
  TerminalLayout layout{0, 0};
  ScreenImage image;        // the last image presented
  ScreenImage shown;        // what the terminal window holds of it
  bool shownValid = false;  // false: the next draw writes every cell
  bool suspended = false;
  int cursorShown = -1;  // the last curs_set value
  TerminalMouse mouseReport;
  EscapePrefix escape{EscapePrefix::delayFrom(std::getenv("KESTREL_ESC_DELAY"))};
  std::optional<std::pair<int, wint_t>> lookahead;  // input read ahead
  std::deque<InputEvent> pending;                   // events decoded, not yet handed out
  // What the terminal said of its modes, and the bytes that give them back before and after the
  // screen library lets the terminal go.
  TerminalModes modes{[] {
    auto all = TerminalModes::ownModes(true);
    for (int mode : TerminalModes::descriptionModes()) all.push_back(mode);
    return all;
  }()};
  std::string restoreBefore;
  std::string restoreAfter;
  std::unordered_map<int, KeyInput> keys;  // ncurses key codes to key strokes
  std::vector<KeySequence> sequences;      // the key sequences those codes stand for
  std::array<wchar_t, 256> glyphs{};
  std::array<wchar_t, 256> dataGlyphs{};  // for cells of data (see Cell)
  std::array<char, 256> lineDrawing{};    // the terminal's line-drawing key, 0: none or UTF-8

  explicit Impl(std::function<void()> reprint);
  ~Impl();

  // The parts of the start, in the order the constructor takes them.
  void startTerminal();
  std::string setInputModes();
  void setUpColours();
  std::string askModes();
  void setUpKeys();
  void takeTypedAhead(std::string_view bytes);
  bool setUpMouse();
  void setUpGlyphs();
  void armTerminalReset();
  void draw(bool whole);
  void writeRow(int row);
  void drawEnlargeMessage();
  void placeCursor();
  void leaveScreen();
  void enterScreen();
  void serviceSignals();
  int readKey(wint_t& ch) const;
  std::optional<InputEvent> readEvent();
  std::optional<InputEvent> readMouse(TerminalMouse::Encoding encoding);
  void joinWheelSteps(const MouseInput& step);
  InputEvent resized();
};

NcursesDisplay::Impl::Impl(std::function<void()> reprint) : reprintPlainScreen(std::move(reprint)) {
  startTerminal();
  const std::string typedAhead = setInputModes();
  setUpColours();
  setUpKeys();
  mouse = setUpMouse();
  setUpGlyphs();
  armTerminalReset();
  // Keys typed before the forms screen came are read as input now, in their order.
  takeTypedAhead(typedAhead);

  draw(true);
  sendRaw(kAltSendsEscapeOn);
  if (mouse) sendRaw(TerminalMouse::kReportingOn);
}

// A terminal on both standard input and output, taken over by ncurses, with the terminal guard
// in place.
void NcursesDisplay::Impl::startTerminal() {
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
  // A terminal that cannot place the cursor (TERM=dumb) cannot show the screen either.
  if (!isString(tigetstr("cup"))) {
    endwin();
    delscreen(screen);
    screen = nullptr;
    throw platform::RunError(platform::kDeviceUnavailable, 0);
  }
  guard->chainResizeSignal();
  alternateScreen = !capability("smcup").empty();
}

// The input modes, with the terminal's own modes asked on the way; what was typed meanwhile.
std::string NcursesDisplay::Impl::setInputModes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Asked before anything changes the modes asked about (the cursor keys' mode changes with the
  // keypad), with the terminal sending byte by byte and without echo already. Until the answers
  // are in, an end by a signal gives back what it always did.
  guard->setResetSequence(basicResetSequence());
  guard->setActive(true);
  const std::string typedAhead = askModes();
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
  return typedAhead;
}

void NcursesDisplay::Impl::setUpColours() {
  if (has_colors() && start_color() == OK) palette = TerminalPalette(COLORS, COLOR_PAIRS);
  const int noColourWith = tigetnum("ncv");
  underlineInColourFails = noColourWith > 0 && (noColourWith & 2) != 0;  // 2: underline
}

void NcursesDisplay::Impl::setUpGlyphs() {
  // Off UTF-8, lines, corners, shades and arrows come from the terminal's own line-drawing set
  // where its description names the character.
  const std::string acsc = utf8 ? std::string() : capability("acsc");
  for (int c = 0; c < 256; ++c) {
    const auto i = static_cast<std::size_t>(c);
    glyphs[i] = static_cast<wchar_t>(terminalCharacter(static_cast<uint8_t>(c), utf8));
    dataGlyphs[i] = static_cast<wchar_t>(terminalDataCharacter(static_cast<uint8_t>(c), utf8));
    const char key = acsKeyFor(static_cast<uint8_t>(c));
    for (std::size_t k = 0; key != 0 && k + 1 < acsc.size(); k += 2)
      if (acsc[k] == key) lineDrawing[i] = key;
  }
}

void NcursesDisplay::Impl::armTerminalReset() {
  // The modes go back to what the terminal said they were (off where it did not say), those the
  // terminal description's strings change after them.
  const auto own = TerminalModes::ownModes(mouse);
  restoreBefore = (mouse ? std::string(TerminalMouse::kReportingOff) : std::string()) +
                  modes.restore(own, TerminalModes::Unanswered::Reset);
  restoreAfter = modes.restore(TerminalModes::descriptionModes(), TerminalModes::Unanswered::Untouched);
  guard->setResetSequence(restoreBefore + basicResetSequence() + restoreAfter);
}

NcursesDisplay::Impl::~Impl() {
  if (screen == nullptr) return;
  if (!suspended) leaveScreen();
  delscreen(screen);
}

// Asks the terminal what its modes are (see TerminalModes) and waits for the answers, at most a
// short time for a terminal that gives none. What else comes meanwhile is returned, to be read as
// input.
std::string NcursesDisplay::Impl::askModes() {
  sendRaw(modes.query());
  const auto deadline = Clock::now() + kModeAnswerWait;
  while (!modes.done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    modes.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  std::string typed = modes.takeOtherInput(true);
  if (typed.size() > kMostTypedAhead) typed.resize(kMostTypedAhead);
  return typed;
}

void NcursesDisplay::Impl::setUpKeys() {
  for (const auto& name : knownKeyCapabilities()) {
    const char* bytes = tigetstr(name.c_str());
    if (!isString(bytes)) continue;
    const int code = key_defined(bytes);
    if (code > 0) {
      keys.emplace(code, *keyForCapability(name));
      sequences.push_back({bytes, *keyForCapability(name)});
    }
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
    if (define_key(sequence.bytes.c_str(), code) == OK) {
      keys.emplace(code++, sequence.key);
      sequences.push_back(sequence);
    }
  }
}

// Keys typed before the forms screen came were read with the answers about the modes, past the
// screen library: they are decoded here as it would have (the longest key sequence that matches,
// else a character of the locale) and come first.
void NcursesDisplay::Impl::takeTypedAhead(std::string_view bytes) {
  const auto now = Clock::now();
  std::mbstate_t state{};
  while (!bytes.empty()) {
    const KeySequence* longest = nullptr;
    for (const auto& sequence : sequences) {
      if (bytes.starts_with(sequence.bytes) && (longest == nullptr || sequence.bytes.size() > longest->bytes.size()))
        longest = &sequence;
    }
    if (longest != nullptr) {
      if (auto held = escape.interrupt()) pending.push_back(*held);
      pending.push_back(longest->key);
      bytes.remove_prefix(longest->bytes.size());
      continue;
    }
    wchar_t wide = 0;
    std::size_t length = 1;
    char32_t ch = static_cast<unsigned char>(bytes.front());
    if (MB_CUR_MAX > 1) {
      const std::size_t n = std::mbrtowc(&wide, bytes.data(), bytes.size(), &state);
      if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
        state = {};  // not a character: the byte alone, as Latin-1
      } else {
        ch = static_cast<char32_t>(wide);
        length = std::max<std::size_t>(n, 1);
      }
    } else if (const wint_t w = btowc(static_cast<unsigned char>(bytes.front())); w != WEOF) {
      ch = static_cast<char32_t>(w);
    }
    for (const auto& k : escape.character(ch, now)) pending.push_back(k);
    bytes.remove_prefix(length);
  }
}

// ncurses is kept out of the mouse: its click resolution joins presses and releases that arrive
// together into clicks and cuts bursts of clicks down to one. The terminal is asked for SGR
// reports directly, and their prefixes are read as keys of the adapter's own.
bool NcursesDisplay::Impl::setUpMouse() {
  const std::string kmous = capability("kmous");
  if (!kmous.starts_with("\x1b[")) return false;  // no xterm-like mouse
  const std::string sgr(TerminalMouse::kSgrPrefix);
  const std::string legacy(TerminalMouse::kLegacyPrefix);
  // The description's mouse prefix would be ncurses' KEY_MOUSE; it is taken back from ncurses.
  define_key(kmous.c_str(), 0);
  if (key_defined(sgr.c_str()) != 0 || define_key(sgr.c_str(), kSgrMouseCode) != OK) return false;
  // Terminals that do not know the SGR form send the older one.
  if (key_defined(legacy.c_str()) == 0) define_key(legacy.c_str(), kLegacyMouseCode);
  return true;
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
    const TerminalPen pen = palette.penFor(cell.attr, cell.underline && underlineInColourFails);
    if (pen.newPair) {
      // Extended, for the colour numbers of a direct-colour terminal (0xRRGGBB).
      init_extended_pair(pen.pair, pen.foreground, pen.background);
    }
    attr_t attrs = WA_NORMAL;
    if (pen.bold) attrs |= WA_BOLD;
    if (pen.reverse) attrs |= WA_REVERSE;
    if (cell.underline) attrs |= WA_UNDERLINE;
    wchar_t glyph = cell.data ? dataGlyphs[cell.ch] : glyphs[cell.ch];
    if (!cell.data && lineDrawing[cell.ch] != 0) {
      glyph = static_cast<wchar_t>(lineDrawing[cell.ch]);
      attrs |= WA_ALTCHARSET;
    }
    const wchar_t text[2] = {glyph, L'\0'};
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
  sendRaw(restoreBefore);
  endwin();
  sendRaw(restoreAfter);
  escape.clear();
  guard->setActive(false);
  suspended = true;
  if (!alternateScreen) {
    // The forms screen was drawn over the plain one: it is cleared and the plain screen's lines
    // come back, so what follows (a shell, a tool, the last lines) stands below them.
    const std::string clear = capability("clear");
    if (clear.empty()) {
      sendRaw("\x1b[H\x1b[2J");
    } else {
      putp(clear.c_str());
      std::fflush(stdout);
    }
    if (reprintPlainScreen) reprintPlainScreen();
    std::fflush(stdout);
  }
}

void NcursesDisplay::Impl::enterScreen() {
  std::fflush(stdout);
  std::fflush(stderr);
  guard->setActive(true);
  suspended = false;
  cursorShown = -1;
  clearok(curscr, TRUE);
  draw(true);
  sendRaw(kAltSendsEscapeOn);
  if (mouse) sendRaw(TerminalMouse::kReportingOn);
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

// What wget_wch gives (OK with a character, KEY_CODE_YES with a key code, or ERR). Where the
// locale has one byte a character, bytes are read one by one: a byte the locale has no character
// for (any byte from 128 on under LANG=C) would leave wget_wch waiting for more forever, so it is
// taken as the Latin-1 character of that code, which is what xterm sends for Alt+key there.
int NcursesDisplay::Impl::readKey(wint_t& ch) const {
  if (MB_CUR_MAX > 1) return wget_wch(stdscr, &ch);
  const int c = wgetch(stdscr);
  if (c == ERR) return ERR;
  ch = static_cast<wint_t>(c);
  if (c >= KEY_MIN) return KEY_CODE_YES;
  if (c >= 0xC2 && c <= 0xDF) {
    // A terminal multiplexer speaks UTF-8 to its panes whatever their locale: tmux hands Alt+E
    // of an xterm that sends 8-bit Alt on as "\u00e5", the bytes C3 A5, at once. A lead byte
    // whose continuation is already there is that one character, not Alt+C and a stray byte.
    const int delay = wgetdelay(stdscr);
    wtimeout(stdscr, 0);
    const int next = wgetch(stdscr);
    wtimeout(stdscr, delay);
    if (next >= 0x80 && next <= 0xBF) {
      ch = static_cast<wint_t>((c & 0x1F) << 6 | (next & 0x3F));
      return OK;
    }
    if (next != ERR) ungetch(next);
  }
  if (c >= 0x80) {
    const wint_t wide = btowc(c);
    if (wide != WEOF) ch = wide;
  }
  return OK;
}

std::optional<InputEvent> NcursesDisplay::Impl::readEvent() {
  // Everything read in one go counts as read at one time: an Esc and the letter that a terminal
  // sends with it for Alt make the Alt key whatever the delay.
  const auto now = Clock::now();
  while (pending.empty()) {
    int kind = ERR;
    wint_t ch = 0;
    if (lookahead) {
      std::tie(kind, ch) = *lookahead;
      lookahead.reset();
    } else {
      wtimeout(stdscr, 0);
      kind = readKey(ch);
    }
    if (kind == ERR) {
      if (auto held = escape.expire(now)) pending.push_back(*held);
      break;
    }
    if (kind == OK) {
      // While the terminal is too small to show the screen, what the user types is dropped:
      // nothing may act on a screen the user cannot see.
      if (!layout.fits()) {
        escape.clear();
        continue;
      }
      // A character that code page 437 lacks types nothing.
      for (const auto& k : escape.character(static_cast<char32_t>(ch), now)) pending.push_back(k);
      continue;
    }
    // A key sequence, a mouse report or a resize: an Esc held before it is a key of its own.
    if (auto held = escape.interrupt(); held && layout.fits()) pending.push_back(*held);
    const int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      pending.push_back(resized());
    } else if (mouse && (code == kSgrMouseCode || code == kLegacyMouseCode)) {
      // Read to its end in any case; a terminal too small to show the screen gives no event.
      const auto encoding = code == kSgrMouseCode ? TerminalMouse::Encoding::Sgr : TerminalMouse::Encoding::Legacy;
      if (auto event = readMouse(encoding)) {
        pending.push_back(*event);
        const auto& step = std::get<MouseInput>(*event);
        if (step.action == MouseAction::WheelUp || step.action == MouseAction::WheelDown) joinWheelSteps(step);
      }
    } else if (layout.fits()) {
      // A key the PC keyboard has no counterpart for gives nothing.
      if (auto it = keys.find(code); it != keys.end()) pending.push_back(it->second);
    }
  }
  if (pending.empty()) return std::nullopt;
  InputEvent event = pending.front();
  pending.pop_front();
  return event;
}

// Some terminals (alacritty) send two or more wheel reports for one notch of the wheel, all at
// once: the reports of the same step that are already waiting are that one step. What else is
// waiting is read as the next input.
void NcursesDisplay::Impl::joinWheelSteps(const MouseInput& step) {
  while (!lookahead) {
    wint_t ch = 0;
    wtimeout(stdscr, 0);
    const int kind = readKey(ch);
    if (kind == ERR) return;
    const int code = static_cast<int>(ch);
    if (kind != KEY_CODE_YES || (code != kSgrMouseCode && code != kLegacyMouseCode)) {
      lookahead.emplace(kind, ch);
      return;
    }
    const auto next = readMouse(code == kSgrMouseCode ? TerminalMouse::Encoding::Sgr : TerminalMouse::Encoding::Legacy);
    if (!next) continue;
    const auto& other = std::get<MouseInput>(*next);
    if (other.action == step.action && other.row == step.row && other.col == step.col && other.shift == step.shift) {
      continue;
    }
    pending.push_back(*next);
    return;
  }
}

std::optional<InputEvent> NcursesDisplay::Impl::readMouse(TerminalMouse::Encoding encoding) {
  mouseReport.begin(encoding);
  while (true) {
    wint_t ch = 0;
    wtimeout(stdscr, kMouseReportWaitMs);
    const int kind = readKey(ch);
    if (kind == ERR) return std::nullopt;  // the report broke off: dropped
    if (kind == KEY_CODE_YES) {
      // A key sequence where the report should go on: the report is dropped, the key is kept.
      lookahead.emplace(kind, ch);
      return std::nullopt;
    }
    switch (mouseReport.feed(static_cast<char32_t>(ch))) {
      case TerminalMouse::Step::More: break;
      case TerminalMouse::Step::Done: {
        if (auto event = mouseReport.finish(layout)) return *event;
        return std::nullopt;
      }
      case TerminalMouse::Step::Invalid: lookahead.emplace(kind, ch); return std::nullopt;
    }
  }
}

InputEvent NcursesDisplay::Impl::resized() {
  clearok(curscr, TRUE);
  draw(true);
  return ResizeInput{LINES, COLS};
}

NcursesDisplay::NcursesDisplay(std::function<void()> reprintPlainScreen)
    : impl_(std::make_unique<Impl>(std::move(reprintPlainScreen))) {}

NcursesDisplay::~NcursesDisplay() = default;

void NcursesDisplay::present(const ScreenImage& image) {
  impl_->image = image;
  if (!impl_->suspended) impl_->draw(false);
}

std::optional<InputEvent> NcursesDisplay::waitInput(std::chrono::milliseconds timeout) {
  Impl& d = *impl_;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    d.serviceSignals();
    if (!d.suspended) {
      if (auto event = d.readEvent()) return event;
    }
    const auto now = Clock::now();
    if (now >= deadline) return std::nullopt;
    // A held Esc becomes a key of its own once its delay is over.
    auto until = deadline;
    if (const auto held = d.escape.deadline(); held && !d.suspended) {
      until = std::min(until, *held + std::chrono::milliseconds(1));
    }
    const auto left =
        std::max<std::chrono::milliseconds::rep>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count(), 0);
    // Sleep until input, a signal or the deadline: an idle program uses no processor time.
    std::array<pollfd, 2> fds{{{d.guard->wakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
    const nfds_t count = d.suspended ? 1 : 2;
    ::poll(fds.data(), count, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left, 1 << 30)));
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
