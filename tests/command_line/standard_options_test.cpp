// --help and --version of the four programs, run without a terminal (standard input /dev/null,
// output a pipe) in an empty folder: each answers at once, exits 0 and creates nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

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

}  // namespace
