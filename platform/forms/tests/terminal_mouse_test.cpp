#include "forms/terminal_mouse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace forms {
namespace {

using Step = TerminalMouse::Step;
using Encoding = TerminalMouse::Encoding;

// Feeds one report (what follows its prefix) and gives the event it makes, or nullopt.
std::optional<MouseInput> report(TerminalMouse& mouse, const std::string& rest, const TerminalLayout& layout,
                                 Encoding encoding = Encoding::Sgr) {
  mouse.begin(encoding);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const Step step = mouse.feed(static_cast<unsigned char>(rest[i]));
    if (step == Step::Invalid) return std::nullopt;
    if (step == Step::Done) {
      EXPECT_EQ(i + 1, rest.size()) << "done before the end of \"" << rest << "\"";
      return mouse.finish(layout);
    }
  }
  ADD_FAILURE() << "\"" << rest << "\" did not end a report";
  return std::nullopt;
}

std::string describe(const std::optional<MouseInput>& m) {
  if (!m) return "none";
  static const char* const names[] = {"press", "release", "move", "wheelup", "wheeldown"};
  return std::string(names[static_cast<int>(m->action)]) + " " + std::to_string(m->button) + " at " +
         std::to_string(m->row) + "," + std::to_string(m->col) + " shift " + std::to_string(m->shift);
}

TEST(TerminalMouse, SgrReportsAreOneEventEach) {
  const TerminalLayout exact(25, 80);
  const struct {
    const char* rest;
    const char* event;
  } cases[] = {
      {"0;1;1M", "press 1 at 0,0 shift 0"},
      {"0;80;25m", "release 1 at 24,79 shift 0"},
      {"2;21;6M", "press 2 at 5,20 shift 0"},  // right button
      {"1;21;6M", "press 3 at 5,20 shift 0"},  // middle button
      {"35;21;6M", "move 0 at 5,20 shift 0"},  // no button held
      {"64;21;6M", "wheelup 0 at 5,20 shift 0"},
      {"65;21;6M", "wheeldown 0 at 5,20 shift 0"},
      {"66;21;6M", "none"},   // sideways wheel
      {"128;21;6M", "none"},  // button 8
      {"4;2;2M", "press 1 at 1,1 shift 1"},
      {"16;2;2M", "press 1 at 1,1 shift 2"},
      {"8;2;2M", "press 1 at 1,1 shift 4"},
      {"28;2;2M", "press 1 at 1,1 shift 7"},
      {"0;81;1M", "none"},  // beyond the screen
      {"0;1;26M", "none"},
  };
  for (const auto& c : cases) {
    TerminalMouse mouse;
    EXPECT_EQ(describe(report(mouse, c.rest, exact)), c.event) << c.rest;
  }
}

// What ncurses' click resolution got wrong: a burst of reports read at once must stay a burst.
TEST(TerminalMouse, FastClicksStayPressesAndReleases) {
  const TerminalLayout exact(25, 80);
  TerminalMouse mouse;
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    seen.push_back(describe(report(mouse, "0;80;25M", exact)));
    seen.push_back(describe(report(mouse, "0;80;25m", exact)));
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], i % 2 == 0 ? "press 1 at 24,79 shift 0" : "release 1 at 24,79 shift 0") << i;
  }
}

TEST(TerminalMouse, DragReportsTheHeldButtonAndEndsAtTheScreenEdge) {
  const TerminalLayout wide(30, 100);  // the screen at row 2, column 10
  TerminalMouse mouse;
  EXPECT_EQ(describe(report(mouse, "0;31;8M", wide)), "press 1 at 5,20 shift 0");
  EXPECT_EQ(mouse.heldButton(), 1);
  EXPECT_EQ(describe(report(mouse, "32;16;4M", wide)), "move 1 at 1,5 shift 0");
  EXPECT_EQ(describe(report(mouse, "32;100;30M", wide)), "none");  // a move in the margin
  EXPECT_EQ(describe(report(mouse, "0;100;30m", wide)), "release 1 at 24,79 shift 0");
  EXPECT_EQ(mouse.heldButton(), 0);
  EXPECT_EQ(describe(report(mouse, "35;16;4M", wide)), "move 0 at 1,5 shift 0");
  // Neither a press nor a release in the margins reports anything, unless it ends a drag.
  EXPECT_EQ(describe(report(mouse, "0;1;1M", wide)), "none");
  EXPECT_EQ(mouse.heldButton(), 0);
  EXPECT_EQ(describe(report(mouse, "0;1;1m", wide)), "none");
}

TEST(TerminalMouse, TooSmallTerminalGivesNoEventsButEndsReports) {
  const TerminalLayout small(20, 70);
  TerminalMouse mouse;
  EXPECT_EQ(describe(report(mouse, "0;5;5M", small)), "none");
  EXPECT_EQ(describe(report(mouse, "0;5;5m", small)), "none");
  EXPECT_EQ(describe(report(mouse, "64;5;5M", small)), "none");
}

TEST(TerminalMouse, MalformedReportsAreRefused) {
  const char* const cases[] = {
      ";1;1M",             // no button
      "0;;1M",             // no column
      "0;1;M",             // no row
      "0;1M",              // too few values
      "0;1;1;1M",          // too many
      "0;1;1x",            // an unknown end
      "0;1;99999999999M",  // a number too large to mean anything
      "0a",
  };
  for (const char* rest : cases) {
    TerminalMouse mouse;
    mouse.begin(Encoding::Sgr);
    Step step = Step::More;
    for (const char* p = rest; *p != '\0' && step == Step::More; ++p) step = mouse.feed(static_cast<unsigned char>(*p));
    EXPECT_EQ(step, Step::Invalid) << rest;
    EXPECT_EQ(mouse.finish(TerminalLayout(25, 80)), std::nullopt) << rest;
  }
}

TEST(TerminalMouse, LegacyReportsReleaseTheHeldButton) {
  const TerminalLayout exact(25, 80);
  TerminalMouse mouse;
  auto legacy = [](int code, int col, int row) {
    return std::string{static_cast<char>(code + 32), static_cast<char>(col + 32), static_cast<char>(row + 32)};
  };
  EXPECT_EQ(describe(report(mouse, legacy(2, 21, 6), exact, Encoding::Legacy)), "press 2 at 5,20 shift 0");
  EXPECT_EQ(describe(report(mouse, legacy(34, 22, 6), exact, Encoding::Legacy)), "move 2 at 5,21 shift 0");
  EXPECT_EQ(describe(report(mouse, legacy(3, 22, 6), exact, Encoding::Legacy)), "release 2 at 5,21 shift 0");
  EXPECT_EQ(describe(report(mouse, legacy(3, 22, 6), exact, Encoding::Legacy)), "none");  // nothing held
  EXPECT_EQ(describe(report(mouse, legacy(65, 1, 1), exact, Encoding::Legacy)), "wheeldown 0 at 0,0 shift 0");
  mouse.begin(Encoding::Legacy);
  EXPECT_EQ(mouse.feed(U'\n'), Step::Invalid);
}

}  // namespace
}  // namespace forms
