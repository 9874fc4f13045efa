#include "forms/terminal_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace forms {
namespace {

using Unanswered = TerminalModes::Unanswered;

TEST(TerminalModes, AsksAboutEveryModeThenForTheDeviceAttributes) {
  const TerminalModes modes({1036, 1000});
  EXPECT_EQ(modes.query(), "\x1b[?1036$p\x1b[?1000$p\x1b[c");
}

TEST(TerminalModes, AnswersAreTakenAndEverythingElseIsInput) {
  const struct {
    const char* what;
    std::vector<std::string> reads;  // the bytes of one read() each
    bool done;
    std::string typed;  // the other input, with what was held at the end
    std::optional<bool> mode1036;
    std::optional<bool> mode1000;
  } cases[] = {
      {"xterm", {"\x1b[?1036;1$y\x1b[?1000;2$y\x1b[?64;1;2;6;9;15;18;21;22c"}, true, "", true, false},
      {"reset", {"\x1b[?1036;2$y\x1b[?1;2c"}, true, "", false, std::nullopt},
      {"split anywhere", {"\x1b", "[?10", "36;1$", "y\x1b[", "?1;2", "c"}, true, "", true, std::nullopt},
      {"no DECRQM, only DA1", {"\x1b[?62;22c"}, true, "", std::nullopt, std::nullopt},
      {"unknown and permanent", {"\x1b[?1036;0$y\x1b[?1000;4$y\x1b[?6c"}, true, "", std::nullopt, std::nullopt},
      {"silent", {}, false, "", std::nullopt, std::nullopt},
      // Keys typed before and between the answers, key sequences too, stay input in order.
      {"keys around", {"ab\x1b[A\x1b[?1036;1$yq\x1bx\x1b[?1;2c"}, true, "ab\x1b[Aq\x1bx", true, std::nullopt},
      {"Esc that starts an answer", {"\x1b\x1b[?1036;2$y\x1b[?1c"}, true, "\x1b", false, std::nullopt},
      {"key after DA1", {"\x1b[?1c", "z"}, true, "z", std::nullopt, std::nullopt},
      // What only begins like an answer is input, up to where it leaves the answers' form.
      {"letters among the parameters", {"\x1b[?1036;1zq\x1b[?1c"}, true, "\x1b[?1036;1zq", std::nullopt, std::nullopt},
      {"no question mark", {"\x1b[1;2c\x1b[2~"}, false, "\x1b[1;2c\x1b[2~", std::nullopt, std::nullopt},
      // A wait given up: a beginning that may have been an answer is input too.
      {"given up halfway", {"\x1b[?10"}, false, "\x1b[?10", std::nullopt, std::nullopt},
      {"given up on Esc", {"k\x1b"}, false, "k\x1b", std::nullopt, std::nullopt},
      {"no final", {"\x1b[?1036;1$x"}, false, "\x1b[?1036;1$x", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalModes modes({1036, 1000});
    std::string typed;
    for (const auto& r : c.reads) {
      modes.feed(r);
      typed += modes.takeOtherInput(false);
    }
    EXPECT_EQ(modes.done(), c.done);
    typed += modes.takeOtherInput(true);
    EXPECT_EQ(typed, c.typed);
    EXPECT_EQ(modes.answer(1036), c.mode1036);
    EXPECT_EQ(modes.answer(1000), c.mode1000);
  }
}

TEST(TerminalModes, GivesBackWhatTheAnswersSaid) {
  TerminalModes modes(TerminalModes::ownModes(true));
  modes.feed("\x1b[?1036;1$y\x1b[?1000;1$y\x1b[?1006;2$y\x1b[?25;1$y\x1b[?1;2c");
  const std::vector<int> own{1000, 1002, 1003, 1006, 1036};
  // Resets before sets: resetting 1002 or 1003 would take xterm's one mouse mode, 1000, away again.
  EXPECT_EQ(modes.restore(own, Unanswered::Reset), "\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1000h\x1b[?1036h");
  // Modes that the terminal description's strings give back are left to them unless answered.
  const std::vector<int> description{1, 12, 25};
  EXPECT_EQ(modes.restore(description, Unanswered::Untouched), "\x1b[?25h");

  // Without an answer, what the forms screen turned on is turned off.
  const TerminalModes silent(TerminalModes::ownModes(false));
  EXPECT_EQ(silent.restore(TerminalModes::ownModes(false), Unanswered::Reset), "\x1b[?1036l");
  EXPECT_EQ(silent.restore(description, Unanswered::Untouched), "");
}

}  // namespace
}  // namespace forms
