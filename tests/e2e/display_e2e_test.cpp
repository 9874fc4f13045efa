// The ncurses display adapter in a real (pseudo-)terminal, driven through display_probe.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;

std::string probePath() { return e2e::binDir() + "/display_probe"; }

// The probe numbers the events it lists; each test keeps count to wait for the next one.
class Probe {
 public:
  explicit Probe(int rows = 25, int cols = 80) : t({probePath()}, rows, cols) {}
  explicit Probe(const Terminal::Options& options) : t({probePath()}, options) {}

  testing::AssertionResult started() {
    // The corner marker is drawn last but for the cursor, which comes with the same update.
    if (t.waitFor([](const Terminal& s) { return s.contains("Display probe") && s.contains("BR"); })) {
      t.settle(20ms);
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the probe did not show its screen:\n" << t.screenText();
  }
  // Waits for the next event to be listed as `text`.
  testing::AssertionResult next(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    const std::string want = "#" + std::to_string(++count) + " " + text;
    if (t.waitFor(want, timeout)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no \"" << want << "\" on the screen:\n" << t.screenText();
  }

  // Waits for the next events to be listed as `texts`, all at once: for input sent in one piece.
  testing::AssertionResult nextAll(const std::vector<std::string>& texts, std::chrono::milliseconds timeout = 10s) {
    std::vector<std::string> wanted;
    for (const auto& text : texts) wanted.push_back("#" + std::to_string(++count) + " " + text);
    const auto shown = [&wanted](const Terminal& s) {
      for (const auto& w : wanted) {
        if (!s.contains(w)) return false;
      }
      return true;
    };
    if (t.waitFor(shown, timeout)) return testing::AssertionSuccess();
    auto failure = testing::AssertionFailure() << "not all of these on the screen:";
    for (const auto& w : wanted) failure << "\n  " << w;
    return failure << "\n" << t.screenText();
  }

  Terminal t;
  int count = 0;
};

TEST(DisplayE2e, KeysArriveAsPcKeyCodes) {
  Probe p;
  ASSERT_TRUE(p.started());
  const struct {
    const char* name;
    e2e::Key key;
    const char* event;
  } cases[] = {
      {"Up", keys::Up, "key 38 shift 0 char 0"},
      {"Down", keys::Down, "key 40 shift 0 char 0"},
      {"Left", keys::Left, "key 37 shift 0 char 0"},
      {"Right", keys::Right, "key 39 shift 0 char 0"},
      {"PageUp", keys::PageUp, "key 33 shift 0 char 0"},
      {"PageDown", keys::PageDown, "key 34 shift 0 char 0"},
      {"Home", keys::Home, "key 36 shift 0 char 0"},
      {"End", keys::End, "key 35 shift 0 char 0"},
      {"Insert", keys::Insert, "key 45 shift 0 char 0"},
      {"Delete", keys::Delete, "key 46 shift 0 char 0"},
      {"F1", keys::F1, "key 112 shift 0 char 0"},
      {"F10", keys::F10, "key 121 shift 0 char 0"},
      {"F12", keys::F(12), "key 123 shift 0 char 0"},
      {"Ctrl+F4", keys::CtrlF4, "key 115 shift 2 char 0"},
      {"Shift+F4", keys::shift(keys::F4), "key 115 shift 1 char 0"},
      {"Alt+F4", keys::alt(keys::F4), "key 115 shift 4 char 0"},
      {"Ctrl+F10", keys::ctrl(keys::F10), "key 121 shift 2 char 0"},
      {"Ctrl+Up", keys::ctrl(keys::Up), "key 38 shift 2 char 0"},
      {"Shift+Right", keys::shift(keys::Right), "key 39 shift 1 char 0"},
      {"Alt+Home", keys::alt(keys::Home), "key 36 shift 4 char 0"},
      {"Shift+PageDown", keys::shift(keys::PageDown), "key 34 shift 1 char 0"},
      {"Tab", keys::Tab, "key 9 shift 0 char 9"},
      {"Shift+Tab", keys::ShiftTab, "key 9 shift 1 char 0"},
      {"Enter", keys::Enter, "key 13 shift 0 char 13"},
      {"Backspace", keys::Backspace, "key 8 shift 0 char 8"},
      {"Alt+X", keys::alt('x'), "key 88 shift 4 char 0"},
      {"Alt+Shift+X", keys::alt('X'), "key 88 shift 5 char 0"},
      {"Ctrl+B", keys::ctrl('b'), "key 66 shift 2 char 0"},
      {"b", keys::ch(U'b'), "key 66 shift 0 char 98"},
      {"B", keys::ch(U'B'), "key 66 shift 1 char 66"},
      {"5", keys::ch(U'5'), "key 53 shift 0 char 53"},
      {"e acute", keys::ch(U'\u00e9'), "key 0 shift 0 char 130"},
      {"Esc", keys::Esc, "key 27 shift 0 char 27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.t.send(c.key);
    ASSERT_TRUE(p.next(c.event));
  }
  // A character that code page 437 lacks types nothing: the next event is the next key.
  p.t.type("\u20ac");
  p.t.send(keys::ch(U'b'));
  EXPECT_TRUE(p.next("key 66 shift 0 char 98"));
}

Terminal::Options escDelay(const char* ms) {
  Terminal::Options options;
  options.env = {{"KESTREL_ESC_DELAY", ms}};
  return options;
}

TEST(DisplayE2e, EscAloneActsAtOnceWithoutTheDelay) {
  Probe p(escDelay("0"));
  ASSERT_TRUE(p.started());
  // Measured, not asserted: the machines running the tests are shared.
  const auto start = std::chrono::steady_clock::now();
  p.t.send(keys::Esc);
  ASSERT_TRUE(p.next("key 27 shift 0 char 27"));
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::cout << "Esc reported after " << ms << " ms\n";
  RecordProperty("esc_latency_ms", std::to_string(ms));
  // Esc followed at once by a key sequence is two keys, not an Alt combination.
  p.t.send("\x1b\x1b[A");
  EXPECT_TRUE(p.next("key 27 shift 0 char 27"));
  EXPECT_TRUE(p.next("key 38 shift 0 char 0"));
  // Esc and a letter sent together, as a terminal sends Alt, are Alt whatever the delay.
  p.t.send("\x1bs");
  EXPECT_TRUE(p.next("key 83 shift 4 char 0"));
}

TEST(DisplayE2e, EscThenALetterWithinTheDelayIsAlt) {
  // A delay long enough that the letter sent after the Esc comes within it however slow the
  // machine; the decoder's timing itself is tested with a fake clock.
  Probe p(escDelay("10000"));
  ASSERT_TRUE(p.started());
  p.t.send(keys::Esc);
  p.t.send(keys::ch(U'h'));
  EXPECT_TRUE(p.next("key 72 shift 4 char 0"));
  // Esc twice is one Esc at once; what is no letter or digit ends the wait for it too.
  p.t.send(keys::Esc);
  p.t.send(keys::Esc);
  EXPECT_TRUE(p.next("key 27 shift 0 char 27"));
  p.t.send(keys::Esc);
  p.t.send(keys::Up);
  EXPECT_TRUE(p.next("key 27 shift 0 char 27"));
  EXPECT_TRUE(p.next("key 38 shift 0 char 0"));
  p.t.send(keys::Esc);
  p.t.send(keys::Enter);
  EXPECT_TRUE(p.next("key 27 shift 0 char 27"));
  EXPECT_TRUE(p.next("key 13 shift 0 char 13"));
}

TEST(DisplayE2e, BareEscActsOnceTheDelayIsOver) {
  Probe p(escDelay("200"));
  ASSERT_TRUE(p.started());
  p.t.send(keys::Esc);
  EXPECT_TRUE(p.next("key 27 shift 0 char 27"));
  p.t.send(keys::ch(U'b'));
  EXPECT_TRUE(p.next("key 66 shift 0 char 98"));
}

TEST(DisplayE2e, WheelReportsThatArriveTogetherAreOneStep) {
  // alacritty sends two reports for one notch, in one piece.
  Probe p;
  ASSERT_TRUE(p.started());
  p.t.send("\x1b[<64;21;6M\x1b[<64;21;6M");
  EXPECT_TRUE(p.next("mouse wheelup button 0 at 5,20 shift 0"));
  p.t.send("\x1b[<65;21;6M\x1b[<65;21;6M\x1b[<65;21;6Mb");
  EXPECT_TRUE(p.next("mouse wheeldown button 0 at 5,20 shift 0"));
  EXPECT_TRUE(p.next("key 66 shift 0 char 98"));
  // Reports of other steps arriving with them stay steps of their own.
  p.t.send("\x1b[<64;21;6M\x1b[<65;21;6M\x1b[<65;22;6M");
  EXPECT_TRUE(p.nextAll({"mouse wheelup button 0 at 5,20 shift 0", "mouse wheeldown button 0 at 5,20 shift 0",
                         "mouse wheeldown button 0 at 5,21 shift 0"}));
}

TEST(DisplayE2e, MouseEventsInScreenCells) {
  Probe p;
  ASSERT_TRUE(p.started());
  EXPECT_EQ(p.t.mouseMode(), 3) << "every move is reported";
  // Moving to a cell is a move event of its own; the clicks there follow.
  p.t.mouseMove(5, 20);
  ASSERT_TRUE(p.next("mouse move button 0 at 5,20 shift 0"));
  p.t.click(5, 20);
  ASSERT_TRUE(p.next("mouse press button 1 at 5,20 shift 0"));
  ASSERT_TRUE(p.next("mouse release button 1 at 5,20 shift 0"));
  p.t.click(5, 20, 3);
  ASSERT_TRUE(p.next("mouse press button 2 at 5,20 shift 0"));
  ASSERT_TRUE(p.next("mouse release button 2 at 5,20 shift 0"));
  p.t.click(5, 20, 2);
  ASSERT_TRUE(p.next("mouse press button 3 at 5,20 shift 0"));
  ASSERT_TRUE(p.next("mouse release button 3 at 5,20 shift 0"));
  p.t.wheel(5, 20, true);
  ASSERT_TRUE(p.next("mouse wheelup button 0 at 5,20 shift 0"));
  p.t.wheel(5, 20, false);
  ASSERT_TRUE(p.next("mouse wheeldown button 0 at 5,20 shift 0"));
  p.t.mouseMove(24, 79);
  ASSERT_TRUE(p.next("mouse move button 0 at 24,79 shift 0"));
  // A double-click is two presses, each reported at once (the toolkit times them itself).
  p.t.doubleClick(24, 79);
  ASSERT_TRUE(p.next("mouse press button 1 at 24,79 shift 0"));
  ASSERT_TRUE(p.next("mouse release button 1 at 24,79 shift 0"));
  ASSERT_TRUE(p.next("mouse press button 1 at 24,79 shift 0"));
  ASSERT_TRUE(p.next("mouse release button 1 at 24,79 shift 0"));
  // A drag reports the held button.
  p.t.mousePress(24, 79);
  ASSERT_TRUE(p.next("mouse press button 1 at 24,79 shift 0"));
  p.t.mouseMove(1, 5);
  ASSERT_TRUE(p.next("mouse move button 1 at 1,5 shift 0"));
  p.t.mouseRelease(1, 5);
  ASSERT_TRUE(p.next("mouse release button 1 at 1,5 shift 0"));
  p.t.click(1, 5, 1, VTERM_MOD_CTRL);
  ASSERT_TRUE(p.next("mouse press button 1 at 1,5 shift 2"));
}

// Reports that the program reads together, as happens when it is slow to read (a loaded machine,
// fast clicks on a scroll arrow): each is an event of its own, in order, keys between them kept.
TEST(DisplayE2e, MouseReportsReadTogetherAreEventsEach) {
  Probe p;
  ASSERT_TRUE(p.started());
  // Each burst makes at most the 8 events that the probe lists.
  std::string clicks;
  for (int i = 0; i < 3; ++i) clicks += "\x1b[<0;80;25M\x1b[<0;80;25m";
  p.t.send(clicks);
  const std::string press = "mouse press button 1 at 24,79 shift 0";
  const std::string release = "mouse release button 1 at 24,79 shift 0";
  ASSERT_TRUE(p.nextAll({press, release, press, release, press, release}));
  p.t.send("x\x1b[<2;1;1M\x1b[A\x1b[<2;1;1m\x1b[<64;3;2M");
  EXPECT_TRUE(p.nextAll({"key 88 shift 0 char 120", "mouse press button 2 at 0,0 shift 0", "key 38 shift 0 char 0",
                         "mouse release button 2 at 0,0 shift 0", "mouse wheelup button 0 at 1,2 shift 0"}));
}

TEST(DisplayE2e, CodePage437AndColours) {
  Probe p;
  ASSERT_TRUE(p.started());
  EXPECT_EQ(p.t.find("╔══"), (std::pair{11, 50})) << p.t.screenText();
  EXPECT_EQ(p.t.cell(11, 69).text, "╗");
  EXPECT_EQ(p.t.cell(12, 50).text, "║");
  EXPECT_EQ(p.t.cell(13, 50).text, "╚");
  EXPECT_EQ(p.t.find("Box é▒"), (std::pair{12, 52}));
  // Bright white on blue: the PC's 0x1F, from the 256-colour table (the harness's terminal has
  // 256 colours): #FFFFFF is 231, #0000AA is nearest to 19.
  const auto title = p.t.cell(0, 30);
  EXPECT_EQ(title.text, "D");
  EXPECT_EQ(title.fg, 231);
  EXPECT_EQ(title.bg, 19);
  // Every PC background colour: the entries nearest to the PC's palette, not the terminal's
  // themed first 16 (light grey #AAAAAA is 248, dark grey #555555 240, brown #AA5500 130).
  const int nearest[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (int i = 0; i < 16; ++i) {
    const auto cell = p.t.cell(14, i);
    EXPECT_EQ(cell.bg, nearest[i]) << "PC colour " << i;
    EXPECT_EQ(cell.fg, 231) << "PC colour " << i;
  }
  EXPECT_EQ(p.t.row(24), std::string(78, ' ') + "BR");
  EXPECT_TRUE(p.t.cursorVisible());
  EXPECT_EQ(p.t.cursor(), (std::pair{20, 5}));
  p.t.send(keys::ch(U'c'));
  ASSERT_TRUE(p.next("key 67 shift 0 char 99"));
  EXPECT_TRUE(p.t.waitFor([](const Terminal& t) { return !t.cursorVisible(); }));
}

// The button's "B" (row 16, column 19) is underlined; a change of the underline alone reaches the
// terminal, and a change of colour keeps it.
TEST(DisplayE2e, UnderlinedCellsReachTheTerminal) {
  Probe p;
  ASSERT_TRUE(p.started());
  const auto underlined = [](int col) { return [col](const Terminal& t) { return t.cell(16, col).underline; }; };
  const auto plain = [](int col) { return [col](const Terminal& t) { return !t.cell(16, col).underline; }; };
  EXPECT_EQ(p.t.cell(16, 19).text, "B");
  EXPECT_TRUE(p.t.cell(16, 19).underline) << p.t.output();
  EXPECT_FALSE(p.t.cell(16, 20).underline) << "the next letter";
  EXPECT_FALSE(p.t.cell(16, 18).underline) << "the blank before";
  EXPECT_FALSE(p.t.cell(0, 30).underline) << "the title";
  p.t.send(keys::ch(U'u'));
  ASSERT_TRUE(p.next("key 85 shift 0 char 117"));
  EXPECT_TRUE(p.t.waitFor(plain(19))) << "the underline goes on its own";
  EXPECT_EQ(p.t.cell(16, 19).text, "B");
  p.t.send(keys::ch(U'u'));
  ASSERT_TRUE(p.next("key 85 shift 0 char 117"));
  EXPECT_TRUE(p.t.waitFor(underlined(19))) << "and comes back";
  p.t.send(keys::ch(U'f'));
  ASSERT_TRUE(p.next("key 70 shift 0 char 102"));
  // The probe reports the key before it draws the new colours.
  EXPECT_TRUE(p.t.waitFor([](const Terminal& t) { return t.cell(16, 19).fg == 231; })) << "the focused colours";
  const auto cell = p.t.cell(16, 19);
  EXPECT_TRUE(cell.underline) << "kept through the change of colour";
  EXPECT_FALSE(p.t.cell(16, 20).underline);
}

TEST(DisplayE2e, LargerTerminalShowsTheScreenCentred) {
  Probe p(30, 100);
  ASSERT_TRUE(p.started());
  EXPECT_EQ(p.t.find("TL"), (std::pair{2, 10})) << p.t.screenText();
  EXPECT_EQ(p.t.find("BR"), (std::pair{26, 88}));
  EXPECT_EQ(p.t.row(1), "");
  EXPECT_EQ(p.t.row(27), "");
  EXPECT_EQ(p.t.cursor(), (std::pair{22, 15}));
  // Mouse positions come in screen cells; the margins report nothing.
  p.t.mouseMove(0, 0);
  p.t.click(0, 0);
  p.t.wheel(0, 0, true);
  p.t.mouseMove(2 + 5, 10 + 20);
  EXPECT_TRUE(p.next("mouse move button 0 at 5,20 shift 0"));
  p.t.click(2 + 5, 10 + 20);
  EXPECT_TRUE(p.next("mouse press button 1 at 5,20 shift 0"));
  EXPECT_TRUE(p.next("mouse release button 1 at 5,20 shift 0"));
  // A drag that leaves the screen ends at its edge.
  p.t.mousePress(2 + 5, 10 + 20);
  EXPECT_TRUE(p.next("mouse press button 1 at 5,20 shift 0"));
  p.t.mouseMove(29, 99);
  p.t.mouseRelease(29, 99);
  EXPECT_TRUE(p.next("mouse release button 1 at 24,79 shift 0"));
}

TEST(DisplayE2e, SmallTerminalAsksToBeEnlargedAndResizesLive) {
  Probe p(20, 70);
  ASSERT_TRUE(p.t.waitFor("Please enlarge the terminal to at least 80 x 25 (now 70 x 20)")) << p.t.screenText();
  EXPECT_FALSE(p.t.contains("Display probe"));
  EXPECT_FALSE(p.t.cursorVisible());
  p.t.resize(25, 80);
  ASSERT_TRUE(p.next("resize 25x80"));
  EXPECT_FALSE(p.t.contains("Please enlarge"));
  EXPECT_EQ(p.t.find("TL"), (std::pair{0, 0}));
  EXPECT_EQ(p.t.find("BR"), (std::pair{24, 78}));
  p.t.resize(30, 100);
  ASSERT_TRUE(p.next("resize 30x100"));
  EXPECT_TRUE(p.t.waitFor([](const Terminal& t) { return t.find("TL") == std::pair{2, 10}; })) << p.t.screenText();
  EXPECT_EQ(p.t.find("BR"), (std::pair{26, 88}));
  p.t.resize(24, 80);
  EXPECT_TRUE(p.t.waitFor("Please enlarge the terminal to at least 80 x 25 (now 80 x 24)")) << p.t.screenText();
}

TEST(DisplayE2e, PlainTextScreenKeepsItsLines) {
  Probe p;
  ASSERT_TRUE(p.started());
  EXPECT_TRUE(p.t.altScreen());
  p.t.send(keys::ch(U'Z'));  // hide the forms screen, print, show it again
  ASSERT_TRUE(p.next("key 90 shift 1 char 90"));
  ASSERT_TRUE(p.t.altScreen());
  p.t.mouseMove(4, 4);  // mouse reporting is back on too
  ASSERT_TRUE(p.next("mouse move button 0 at 4,4 shift 0"));
  p.t.send(keys::ch(U'q'));
  const auto status = p.t.waitExit();
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->signaled);
  EXPECT_EQ(status->code, 0);
  EXPECT_FALSE(p.t.altScreen());
  EXPECT_EQ(p.t.row(0), "probe: before forms") << p.t.screenText();
  EXPECT_EQ(p.t.row(1), "probe: shell");
  EXPECT_EQ(p.t.row(2), "probe: after forms");
  EXPECT_TRUE(p.t.cursorVisible());
  EXPECT_EQ(p.t.mouseMode(), 0);
}

// However the program ends, the terminal is back in its normal state: off the alternate screen,
// cursor visible, mouse reporting off, line editing and echo on, the plain text screen as it was.
TEST(DisplayE2e, TerminalIsGivenBackHoweverTheProgramEnds) {
  enum class How { Key, Signal };
  const struct {
    const char* name;
    How how;
    e2e::Key key;
    int signal;
    bool signaled;
    int expect;  // signal or exit code
    const char* lastLine;
  } cases[] = {
      {"Ctrl+C", How::Key, keys::ctrl('c'), 0, true, SIGINT, nullptr},
      {"SIGTERM", How::Signal, {}, SIGTERM, true, SIGTERM, nullptr},
      {"SIGHUP", How::Signal, {}, SIGHUP, true, SIGHUP, nullptr},
      {"Ctrl+\\", How::Key, keys::ctrl('\\'), 0, true, SIGQUIT, nullptr},
      {"crash", How::Key, keys::ch(U'S'), 0, true, SIGSEGV, nullptr},
      {"abort", How::Key, keys::ch(U'A'), 0, true, SIGABRT, nullptr},
      {"fatal error", How::Key, keys::ch(U'E'), 0, false, 3, "probe: fatal error"},
      {"exit()", How::Key, keys::ch(U'X'), 0, false, 4, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe p;
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.t.altScreen());
    if (c.how == How::Key) {
      p.t.send(c.key);
    } else {
      p.t.kill(c.signal);
    }
    const auto status = p.t.waitExit(10s);
    ASSERT_TRUE(status) << "still running";
    if (c.expect == SIGSEGV && !status->signaled) {
      EXPECT_NE(status->code, 0) << status->text();  // a sanitizer reported the crash and exited
    } else if (c.expect == SIGSEGV) {
      EXPECT_TRUE(status->signal == SIGSEGV || status->signal == SIGABRT) << status->text();
    } else {
      EXPECT_EQ(status->signaled, c.signaled) << status->text();
      EXPECT_EQ(c.signaled ? status->signal : status->code, c.expect) << status->text();
    }
    EXPECT_FALSE(p.t.altScreen());
    EXPECT_TRUE(p.t.cursorVisible());
    EXPECT_EQ(p.t.mouseMode(), 0);
    EXPECT_EQ(p.t.row(0), "probe: before forms") << p.t.screenText();
    if (c.lastLine != nullptr) {
      EXPECT_TRUE(p.t.contains(c.lastLine)) << p.t.screenText();
    }
    const termios modes = p.t.ttyModes();
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ISIG);
    EXPECT_TRUE(modes.c_iflag & ICRNL);
  }
}

// Off UTF-8, lines and shades come from the terminal's line-drawing set (double lines as single
// ones), letters it lacks as ASCII stand-ins.
TEST(DisplayE2e, NonUtf8TerminalGetsLineDrawingAndAsciiStandIns) {
  Terminal::Options options;
  options.env = {{"LANG", "C"}, {"LC_ALL", "C"}};
  Terminal t({probePath()}, options);
  ASSERT_TRUE(t.waitFor("Box e\u2592")) << t.screenText();
  ASSERT_TRUE(t.waitIdle()) << t.screenText();  // the rows below the text drawn too
  EXPECT_EQ(t.find("\u250c\u2500\u2500\u2500"), (std::pair{11, 50})) << t.screenText();
  EXPECT_EQ(t.cell(12, 50).text, "\u2502");
  EXPECT_EQ(t.cell(13, 50).text, "\u2514");
}

TEST(DisplayE2e, HarnessSendsKeysAsXtermDoes) {
  Terminal t({"/bin/sh", "-c", "exit 0"});
  const std::pair<e2e::Key, const char*> cases[] = {
      {keys::CtrlF4, "\x1b[1;5S"}, {keys::F10, "\x1b[21~"}, {keys::ShiftTab, "\x1b[Z"},
      {keys::alt('x'), "\x1bx"},   {keys::Esc, "\x1b"},     {keys::Enter, "\r"},
      {keys::PageUp, "\x1b[5~"},   {keys::Up, "\x1b[A"},    {keys::ctrl('c'), "\x03"},
  };
  for (const auto& [key, bytes] : cases) EXPECT_EQ(t.encode(key), bytes);
  const auto status = t.waitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), "exit status 0");
}

}  // namespace
