// --help and --version of the four programs, run without a terminal (standard input /dev/null,
// output a pipe) in an empty folder: each answers at once, exits 0 and creates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace {

// Checks the standard options as a table: each row pairs a program and an option with the text
// expected back, and one parameterized test body runs every row in a fresh temporary folder. The
// option decides how strictly the output is compared, in full for the version and by its first
// line for the help. The folder is counted last, after the program has ended, so that a file left
// behind shows up.
struct OptionCase {
  const char* program;
  const char* option;
  const char* expectedStart;  // the whole output for --version, its first line for --help
};

class StandardOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(StandardOptions, AnswerAtOnceAndCreateNothing) {
  const OptionCase& c = GetParam();
  kestrel_test::TempDir dir;
  kestrel_test::ProcessOptions options;
  options.cwd = dir.path();
  options.environment = {"TERM=dumb"};
  const auto r = kestrel_test::runProcess(kestrel_test::programBesideTest(c.program), {c.option}, options);
  EXPECT_EQ(r.exitStatus, 0) << r.output;
  // Compared as std::string because == on two const char* would compare addresses, not text.
  if (std::string(c.option) == "--version") {
    EXPECT_EQ(r.output, std::string(c.expectedStart) + "\n");
  } else {
    // If the output holds no line feed, find gives npos and substr keeps all of it, so a one-line
    // answer is still compared whole.
    EXPECT_EQ(r.output.substr(0, r.output.find('\n')), c.expectedStart) << r.output;
    EXPECT_NE(r.output.find("--version"), std::string::npos) << r.output;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0) << "a file was created";
}

// Adjacent string literals are joined at compile time, so the name must be a literal and
// KESTREL_VERSION must expand to one; "tailwipe" gives "tailwipe (Kestrel) " and then the version.
#define KESTREL_VERSION_TEXT(name) name " (Kestrel) " KESTREL_VERSION

INSTANTIATE_TEST_SUITE_P(Programs, StandardOptions,
                         ::testing::Values(OptionCase{"hexcraft", "--help", "usage: hexcraft [/NOHI]"},
                                           OptionCase{"hexcraft", "--version", KESTREL_VERSION_TEXT("hexcraft")},
                                           OptionCase{"kestrel", "--help", "usage: kestrel [/NOHI]"},
                                           OptionCase{"kestrel", "--version", KESTREL_VERSION_TEXT("kestrel")},
                                           OptionCase{"clockset", "--help",
                                                      "usage: clockset [/D:MM-DD-YYYY] [/T:HH:MM:SS] FILESPEC"},
                                           OptionCase{"clockset", "--version", KESTREL_VERSION_TEXT("clockset")},
                                           OptionCase{"tailwipe", "--help", "usage: tailwipe FILE"},
                                           OptionCase{"tailwipe", "--version", KESTREL_VERSION_TEXT("tailwipe")}),
                         [](const auto& param) {
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // and each must be unique, so the dashes of the option are dropped:
                           // hexcraft with --help becomes hexcraftHelp.
                           return std::string(param.param.program) +
                                  (std::string(param.param.option) == "--help" ? "Help" : "Version");
                         });

// What each --help must tell: the keys of the forms programs, the Control Center's buttons, the
// status after Ctrl+C, in lines that fit an 80-column terminal. A phrase may run over a line end,
// so lines are joined with spaces first.
struct HelpCase {
  const char* program;
  std::vector<const char*> phrases;
  std::vector<const char*> absent;  // claims the program does not bear out
};

class HelpText : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpText, NamesWhatAUserNeeds) {
  const HelpCase& c = GetParam();
  kestrel_test::TempDir dir;
  kestrel_test::ProcessOptions options;
  options.cwd = dir.path();
  options.environment = {"TERM=dumb"};
  std::string text = kestrel_test::runProcess(kestrel_test::programBesideTest(c.program), {"--help"}, options).output;
  for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = std::min(text.find('\n', start), text.size());
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  for (const char* phrase : c.phrases) EXPECT_NE(text.find(phrase), std::string::npos) << phrase << " in: " << text;
  for (const char* phrase : c.absent) EXPECT_EQ(text.find(phrase), std::string::npos) << phrase << " in: " << text;
}

const std::vector<const char*> kFormsKeys = {"F10", "Alt+letter", "Tab", "Enter", "Esc", "Ctrl+F4", "Ctrl+C"};

std::vector<const char*> plus(std::vector<const char*> a, const std::vector<const char*>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HelpText,
    ::testing::Values(HelpCase{"hexcraft", plus(kFormsKeys, {"130 after Ctrl+C"}), {}},
                      HelpCase{"kestrel",
                               plus(kFormsKeys, {"Hexcraft", "Pageview", "Clockset", "Slicer", "Tailwipe", "Exit",
                                                 "130 after Ctrl+C"}),
                               {}},
                      HelpCase{"clockset", {"130 after Ctrl+C", "/? or no FILESPEC"}, {"explains more"}},
                      HelpCase{"tailwipe", {"130 after Ctrl+C", "created empty"}, {}}),
    [](const auto& param) { return std::string(param.param.program); });

}  // namespace
