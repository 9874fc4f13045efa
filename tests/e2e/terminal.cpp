#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

extern char** environ;

namespace e2e {

namespace {

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Appends one code point as one to four bytes, the lead byte carrying the top bits and each later
// byte six more. U+2554 takes the three-byte branch: 0xE0 | 2, 0x80 | 0x15, 0x80 | 0x14, giving E2
// 95 94.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The default test comes first because libvterm marks a default colour with an extra flag on top
// of an indexed or RGB value; tested later, it would come back as an index or -2.
int colourIndex(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // a direct RGB colour
}

VTermModifier modifier(int mods) { return static_cast<VTermModifier>(mods & VTERM_ALL_MODS_MASK); }

}  // namespace

std::string binDir() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) fail("readlink /proc/self/exe");
  std::string exe(path, static_cast<std::size_t>(n));
  // The result has no trailing slash: "/build/e2e/suite" gives "/build/e2e", and callers add
  // "/name" themselves.
  return exe.substr(0, exe.rfind('/'));
}

std::string ExitStatus::text() const {
  if (signaled) return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exit status " + std::to_string(code);
}

// Owns the libvterm instance; the screen belongs to it and goes with it. libvterm keeps the
// address of `callbacks` and the Terminal pointer, so neither may move while the instance lives,
// which is why copying is deleted.
struct Terminal::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  Terminal* owner = nullptr;
  VTermScreenCallbacks callbacks{};

  // Called by libvterm while it parses output, so these Terminal fields change in the middle of
  // pump(). Returning 1 reports the property as handled.
  static int onProp(VTermProp prop, VTermValue* value, void* user) {
    auto* t = static_cast<Terminal*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN: t->altScreen_ = value->boolean != 0; break;
      case VTERM_PROP_CURSORVISIBLE: t->cursorVisible_ = value->boolean != 0; break;
      case VTERM_PROP_MOUSE: t->mouseMode_ = value->number; break;
      default: break;
    }
    return 1;
  }
  // Appends, because one key or answer may arrive in several pieces. Whoever triggered the bytes
  // empties toProgram_ afterwards.
  static void onOutput(const char* bytes, std::size_t length, void* user) {
    static_cast<Terminal*>(user)->toProgram_.append(bytes, length);
  }

  Emulator(Terminal* t, int rows, int cols) : owner(t) {
    vt = vterm_new(rows, cols);
    if (vt == nullptr) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Emulator::onOutput, t);
    screen = vterm_obtain_screen(vt);
    // The callbacks are registered before the reset below, so the properties it sets reach the
    // Terminal too.
    callbacks.settermprop = &Emulator::onProp;
    vterm_screen_set_callbacks(screen, &callbacks, t);
    // Without this libvterm keeps no separate alternate buffer, and a full-screen program would
    // draw over the normal screen's text.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
};

Terminal::Terminal(std::vector<std::string> argv, int rows, int cols) {
  Options options;
  options.rows = rows;
  options.cols = cols;
  start(std::move(argv), options);
}

Terminal::Terminal(std::vector<std::string> argv, const Options& options) { start(std::move(argv), options); }

void Terminal::start(std::vector<std::string> argv, const Options& options) {
  if (argv.empty()) throw std::invalid_argument("Terminal: no program");
  rows_ = options.rows;
  cols_ = options.cols;
  modeAnswers_ = options.modeAnswers;
  answersQueries_ = options.answersQueries;
  emu_ = std::make_unique<Emulator>(this, rows_, cols_);

  // Everything the child needs is made before the fork.
  std::vector<std::pair<std::string, std::string>> settings{{"TERM", "xterm-256color"},
                                                            {"LANG", "C.UTF-8"},
                                                            {"LC_ALL", "C.UTF-8"},
                                                            {"LINES", ""},
                                                            {"COLUMNS", ""},
                                                            {"TMUX", ""},
                                                            {"COLORTERM", ""}};
  for (const auto& s : options.env) settings.push_back(s);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    if (std::none_of(settings.begin(), settings.end(), [&](const auto& s) { return s.first == name; })) {
      envText.emplace_back(entry);
    }
  }
  for (const auto& [name, value] : settings) {
    std::erase_if(envText, [&name = name](const std::string& e) { return e.starts_with(name + "="); });
    if (!value.empty()) envText.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string cwd = options.cwd;

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) fail("forkpty");
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
}

Terminal::~Terminal() {
  // Once reaped, the pid may belong to another process, so it must not be signalled. The waitpid
  // after the kill keeps a zombie from staying behind.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
}

// Loops because the non-blocking master may take only part of the bytes; when it is full, poll
// waits up to 100 ms for room before the next try.
void Terminal::writeToProgram(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(master_, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;  // the program is gone
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

void Terminal::send(std::string_view bytes) { writeToProgram(bytes.data(), bytes.size()); }

// Sends nothing. Answers already waiting in toProgram_ are set aside so that only the key's bytes
// are returned, then put back: with "A" pending, the result is the key alone and toProgram_ is "A"
// again.
std::string Terminal::encode(const Key& key) {
  std::string before = std::exchange(toProgram_, {});
  if (key.key != VTERM_KEY_NONE) {
    vterm_keyboard_key(emu_->vt, key.key, modifier(key.mods));
  } else {
    vterm_keyboard_unichar(emu_->vt, static_cast<uint32_t>(key.ch), modifier(key.mods));
  }
  return std::exchange(toProgram_, std::move(before));
}

void Terminal::send(const Key& key) { send(encode(key)); }

void Terminal::mouseMove(int row, int col, int mods) {
  // libvterm produces bytes only if the program asked for such events; otherwise toProgram_ stays
  // empty and nothing is written.
  vterm_mouse_move(emu_->vt, row, col, modifier(mods));
  send(std::exchange(toProgram_, {}));
}

void Terminal::mousePress(int row, int col, int button, int mods) {
  // A button report carries the emulator's last mouse position, so the move has to come first.
  vterm_mouse_move(emu_->vt, row, col, modifier(mods));
  vterm_mouse_button(emu_->vt, button, true, modifier(mods));
  send(std::exchange(toProgram_, {}));
}

void Terminal::mouseRelease(int row, int col, int button, int mods) {
  vterm_mouse_move(emu_->vt, row, col, modifier(mods));
  vterm_mouse_button(emu_->vt, button, false, modifier(mods));
  send(std::exchange(toProgram_, {}));
}

void Terminal::click(int row, int col, int button, int mods) {
  mousePress(row, col, button, mods);
  mouseRelease(row, col, button, mods);
}

void Terminal::doubleClick(int row, int col, int button, int mods) {
  click(row, col, button, mods);
  click(row, col, button, mods);
}

void Terminal::wheel(int row, int col, bool up, int mods) {
  vterm_mouse_move(emu_->vt, row, col, modifier(mods));
  // Wheel steps are buttons 4 (up) and 5 (down), reported as presses with no release.
  vterm_mouse_button(emu_->vt, up ? 4 : 5, true, modifier(mods));
  send(std::exchange(toProgram_, {}));
}

bool Terminal::pump(std::chrono::milliseconds timeout) {
  if (eof_) return false;
  pollfd p{master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0)));
  if (ready <= 0) return false;
  bool got = false;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      got = true;
      output_.append(buffer, static_cast<std::size_t>(n));
      feedEmulator(std::string_view(buffer, static_cast<std::size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    eof_ = true;  // EIO: every holder of the terminal's other side has closed it
    break;
  }
  // Answers to the program's queries (cursor position, device attributes).
  if (!answersQueries_) toProgram_.clear();
  if (!toProgram_.empty()) send(std::exchange(toProgram_, {}));
  return got;
}

// A question about a mode that has an answer of the test's own is answered here, in its place
// among the emulator's answers; the rest goes to the emulator. (A program writes a question in one
// piece, so it is not split between two reads.)
void Terminal::feedEmulator(std::string_view bytes) {
  std::size_t from = 0;
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
    std::size_t end = at + 3;
    int mode = 0;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') mode = mode * 10 + (bytes[end++] - '0');
    if (bytes.substr(end, 2) != "$p") continue;
    const auto answer =
        std::find_if(modeAnswers_.begin(), modeAnswers_.end(), [mode](const auto& a) { return a.first == mode; });
    if (answer == modeAnswers_.end()) continue;
    vterm_input_write(emu_->vt, bytes.data() + from, at - from);
    toProgram_ += "\x1b[?" + std::to_string(mode) + ";" + std::to_string(answer->second) + "$y";
    from = end + 2;
  }
  vterm_input_write(emu_->vt, bytes.data() + from, bytes.size() - from);
}

char Terminal::lastModeWord(int mode, std::size_t end) const {
  const std::string_view out = std::string_view(output_).substr(0, end);
  const std::string start = "\x1b[?" + std::to_string(mode);
  char word = 0;
  for (auto at = out.find(start); at != std::string_view::npos; at = out.find(start, at + 1)) {
    const auto next = at + start.size();
    if (next < out.size() && (out[next] == 'h' || out[next] == 'l')) word = out[next];
  }
  return word;
}

// The condition is tested before time and end of output, so one that already holds succeeds even
// with a zero timeout, and the last bytes before the end still count.
bool Terminal::waitFor(const std::function<bool(const Terminal&)>& done, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (done(*this)) return true;
    // Rounded up: with 0.4 ms left, truncation would give 0 and time out early, while ceil gives
    // one more 1 ms pump.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || eof_) return false;
    pump(left);
  }
}

bool Terminal::waitFor(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor([text](const Terminal& t) { return t.contains(text); }, timeout);
}

bool Terminal::waitForGone(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor([text](const Terminal& t) { return !t.contains(text); }, timeout);
}

// The program sleeps in one of the calls that wait for input, and the terminal holds no byte
// sent to it that it has not read yet.
bool Terminal::waitingForInput() const {
  std::string state;
  {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');  // the command name may hold blanks
    if (end == std::string::npos || end + 2 >= line.size()) return false;
    state = line.substr(end + 2, 1);
  }
  if (state != "S") return false;
  long call = -1;
  std::ifstream("/proc/" + std::to_string(pid_) + "/syscall") >> call;
  bool waits = false;
#ifdef SYS_poll
  waits = waits || call == SYS_poll;
#endif
#ifdef SYS_select
  waits = waits || call == SYS_select;
#endif
  waits = waits || call == SYS_ppoll || call == SYS_pselect6;
  if (!waits) return false;
  const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return false;
  int unread = -1;
  const bool asked = ::ioctl(slave, FIONREAD, &unread) == 0;
  ::close(slave);
  return asked && unread == 0;
}

bool Terminal::waitIdle(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    while (pump(0ms)) {
    }
    if (eof_ || !running()) return false;
    // Asleep, and nothing it wrote before it slept is left unread (which could hold a query the
    // answer to which wakes it again).
    if (waitingForInput() && !pump(0ms)) return true;
    pump(2ms);
  }
  return false;
}

// Also stops at end of output, where pump returns false. The deadline is checked between pumps, so
// the call can overrun it by about `quiet`.
void Terminal::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && pump(quiet)) {
  }
}

// Reaps the program when it has ended, which works only once, so the result is stored in status_.
// Exit 2 gives code 2 and signal 0; SIGKILL gives signaled, signal 9 and code 0.
bool Terminal::running() {
  if (reaped_) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r != pid_) return true;
  reaped_ = true;
  status_.signaled = WIFSIGNALED(status);
  status_.signal = status_.signaled ? WTERMSIG(status) : 0;
  status_.code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return false;
}

// Keeps reading while it waits, since a program blocked on a full terminal buffer would never
// exit. On time-out the program is left running, and the call can be repeated.
std::optional<ExitStatus> Terminal::waitExit(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) return std::nullopt;
    // pump returns at once after end of output, so without the sleep this loop would spin.
    if (eof_) {
      ::usleep(2000);  // the other side is closed; the process is about to be gone
    } else {
      pump(20ms);
    }
  }
  // Take the last output: up to the end, or until a process that inherited the terminal stays
  // quiet.
  while (!eof_ && pump(50ms)) {
  }
  return status_;
}

void Terminal::kill(int signal) {
  if (!reaped_) ::kill(pid_, signal);
}

void Terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator is resized before the ioctl raises SIGWINCH, so it is ready for the redraw.
  vterm_set_size(emu_->vt, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

std::string Terminal::row(int r) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) out += cell(r, c).text;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::vector<std::string> Terminal::screenRows() const {
  std::vector<std::string> out;
  for (int r = 0; r < rows_; ++r) out.push_back(row(r));
  return out;
}

std::string Terminal::screenText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += row(r) + "\n";
  return out;
}

ScreenCell Terminal::cell(int r, int c) const {
  VTermScreenCell raw{};
  ScreenCell out;
  // A position outside the screen reads as a blank in default colours instead of failing.
  if (r < 0 || r >= rows_ || c < 0 || c >= cols_ || !vterm_screen_get_cell(emu_->screen, VTermPos{r, c}, &raw)) {
    out.text = " ";
    return out;
  }
  // A cell can hold a base character plus combining ones; the list ends at a zero or at the
  // array's full length.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) appendUtf8(out.text, raw.chars[i]);
  if (out.text.empty()) out.text = " ";
  out.fg = colourIndex(raw.fg, true);
  out.bg = colourIndex(raw.bg, false);
  out.bold = raw.attrs.bold != 0;
  out.reverse = raw.attrs.reverse != 0;
  out.underline = raw.attrs.underline != 0;
  return out;
}

bool Terminal::contains(std::string_view text) const { return find(text).has_value(); }

// Searches each row on its own, so text wrapped over two rows is not found.
std::optional<std::pair<int, int>> Terminal::find(std::string_view text) const {
  for (int r = 0; r < rows_; ++r) {
    std::string line;
    std::vector<std::size_t> starts;
    for (int c = 0; c < cols_; ++c) {
      starts.push_back(line.size());
      line += cell(r, c).text;
    }
    const auto at = line.find(text);
    if (at == std::string::npos) continue;
    // Turns a byte offset into a column, as a cell may take several bytes. For "a╔b" starts is 0,
    // 1, 4; a match at byte 4 has upper_bound at index 3, less 1 gives column 2.
    const auto col = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    return std::pair{r, static_cast<int>(col)};
  }
  return std::nullopt;
}

std::pair<int, int> Terminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(emu_->vt), &pos);
  return {pos.row, pos.col};
}

termios Terminal::ttyModes() const {
  termios t{};
  // Asks through the master, which stays open here after the program has closed its side.
  if (::tcgetattr(master_, &t) != 0) fail("tcgetattr");
  return t;
}

}  // namespace e2e
