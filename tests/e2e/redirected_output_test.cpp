// A forms program whose standard output is no terminal (`hexcraft > out.txt`) cannot show its
// forms screen: the error that says so reaches the terminal, through standard error, and the file
// holds only the banner.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;

struct Program {
  const char* name;
  const char* banner;
  const char* fatalLine;
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

class RedirectedOutput : public ::testing::TestWithParam<Program> {};

TEST_P(RedirectedOutput, TheErrorShowsOnTheTerminal) {
  const Program& p = GetParam();
  e2e::ScratchFolder folder("redirect-e2e");
  ASSERT_FALSE(folder.path().empty());
  const std::string command = "'" + e2e::programPath(p.name) + "' > out.txt";
  Terminal t({"/bin/sh", "-c", command}, e2e::startedIn(folder.path()));
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_TRUE(!status->signaled && status->code == 1) << status->text();
  EXPECT_TRUE(t.contains(p.fatalLine)) << t.screenText();
  EXPECT_TRUE(t.contains("Error #68: Device unavailable")) << t.screenText();
  EXPECT_FALSE(t.contains(p.banner)) << t.screenText();
  const std::string file = folder.read("out.txt");
  EXPECT_TRUE(file.starts_with(p.banner)) << file;
  EXPECT_EQ(file.find("Error #"), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(Programs, RedirectedOutput,
                         ::testing::Values(Program{"hexcraft", "Hexcraft v1.20 (Kestrel)",
                                                   "Hexcraft Fatal Error!  Terminating Execution..."},
                                           Program{"kestrel", "Kestrel Control Center v1.20",
                                                   "Kestrel Control Center Fatal Error!  Terminating Execution..."}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
