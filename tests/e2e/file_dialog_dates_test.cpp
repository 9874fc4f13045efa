// The date and time editor in a real terminal, opened from Hexcraft's main menu: moving through
// directories by keys and mouse, picking files by typing and by clicking, setting a stamp
// (checked with stat()), values that leave the file unchanged, a large directory, a directory
// deleted while it is shown and one deleted before the program started.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_session.h"
#include "terminal.h"

namespace {

using namespace std::chrono_literals;
using e2e::Terminal;
namespace keys = e2e::keys;
namespace fs = std::filesystem;

// A folder for a test's own files, removed at the end.
class Scratch : public e2e::ScratchFolder {
 public:
  Scratch() : e2e::ScratchFolder("kestrel-dates-e2e") {}
  // A file at `relative` that holds its own name.
  void file(const fs::path& relative) const { write(relative, relative.string()); }
};

// The file's modification time in local time, as "MM-DD-YYYY HH:MM:SS".
std::string stampOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return "(no file)";
  std::tm tm{};
  ::localtime_r(&st.st_mtim.tv_sec, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%Y %H:%M:%S", &tm);
  return text;
}

std::string hexcraftPath() { return e2e::programPath("hexcraft"); }

// Hexcraft started in `folder`, with the date and time editor opened from the main menu.
struct Editor {
  explicit Editor(const fs::path& folder) : t({hexcraftPath()}, e2e::startedIn(folder)) {}
  testing::AssertionResult open() {
    if (auto menu = e2e::hexcraftMainMenuShown(t); !menu) return menu;
    t.send(keys::alt('d'));
    if (!t.waitFor([](const Terminal& s) { return s.contains("Edit Date and Time") && s.contains("Date:"); }))
      return testing::AssertionFailure() << "no editor:\n" << t.screenText();
    t.settle(30ms);
    return testing::AssertionSuccess();
  }
  // Answers the two questions about `name` with `date` and `time` (empty: keep the default).
  testing::AssertionResult answer(const std::string& name, const std::string& date, const std::string& time) {
    for (const auto& [what, text] : {std::pair{std::string("Date"), date}, std::pair{std::string("Time"), time}}) {
      const std::string prompt = "Change " + what + " of " + name + " to What?";
      if (!t.waitFor(prompt)) return testing::AssertionFailure() << "no \"" << prompt << "\":\n" << t.screenText();
      t.settle(30ms);
      t.type(text);
      t.send(keys::Enter);
      if (!t.waitForGone(prompt)) return testing::AssertionFailure() << "the box stays:\n" << t.screenText();
    }
    t.settle(50ms);
    return testing::AssertionSuccess();
  }
  testing::AssertionResult exits() {
    t.send(keys::CtrlF4);
    return e2e::exitsWithZero(t);
  }
  Terminal t;
};

TEST(FileDialogE2e, TypedPathSetsTheStampAndCancelGoesBackToTheMainMenu) {
  Scratch s;
  s.file("top.txt");
  s.file("sub/deep.txt");
  Editor e(s.path());
  ASSERT_TRUE(e.open());
  // The name box holds the selected pattern; typing replaces it.
  e.t.type("sub\\deep.txt");
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.answer("DEEP.TXT", "07-04-1999", "12:34:56"));
  EXPECT_EQ(stampOf(s.path() / "sub" / "deep.txt"), "07-04-1999 12:34:56");
  EXPECT_TRUE(e.t.waitFor("07-04-1999")) << e.t.screenText();
  EXPECT_TRUE(e.t.contains("12:34:56"));
  EXPECT_TRUE(e.t.contains("DEEP.TXT"));
  // A value outside the calendar leaves the file as it was, and the labels say so.
  e.t.send(keys::Enter);  // OK with the selected name: the questions again
  ASSERT_TRUE(e.answer("DEEP.TXT", "13-45-1999", "10:00:00"));
  EXPECT_EQ(stampOf(s.path() / "sub" / "deep.txt"), "07-04-1999 12:34:56");
  EXPECT_TRUE(e.t.contains("07-04-1999")) << e.t.screenText();
  // A name that is not there.
  e.t.type("nosuch.txt");
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.t.waitFor("File not found")) << e.t.screenText();
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.t.waitForGone("File not found")) << e.t.screenText();
  // Esc cancels the editor; the main menu comes back.
  e.t.send(keys::Esc);
  ASSERT_TRUE(e.t.waitForGone("Date:")) << e.t.screenText();
  EXPECT_TRUE(e.t.waitFor("Leave Hexcraft")) << e.t.screenText();
  EXPECT_TRUE(e.exits());
}

TEST(FileDialogE2e, MouseThroughDirectoriesAndADoubleClickOnAFile) {
  Scratch s;
  s.file("other/x.bin");
  s.file("pick/here.dat");
  s.file("pick/two.dat");
  Editor e(s.path());
  ASSERT_TRUE(e.open());
  const auto dir = e.t.find("+PICK");
  ASSERT_TRUE(dir) << e.t.screenText();
  e.t.doubleClick(dir->first, dir->second + 1);
  ASSERT_TRUE(e.t.waitFor("-PICK")) << e.t.screenText();
  ASSERT_TRUE(e.t.waitFor("TWO.DAT")) << e.t.screenText();
  e.t.settle(30ms);
  const auto file = e.t.find("TWO.DAT");
  ASSERT_TRUE(file);
  e.t.doubleClick(file->first, file->second + 1);
  ASSERT_TRUE(e.answer("TWO.DAT", "11-01-1994", "08:00:00"));
  EXPECT_EQ(stampOf(s.path() / "pick" / "two.dat"), "11-01-1994 08:00:00");
  ASSERT_TRUE(e.t.waitFor("11-01-1994")) << e.t.screenText();
  e.t.settle(50ms);
  // The arrow keys and Enter in the directory list: up to the parent again.
  const auto up = e.t.find("-PICK");
  ASSERT_TRUE(up);
  e.t.click(up->first, up->second + 1);
  e.t.settle(50ms);
  e.t.send(keys::Up);
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.t.waitFor("+PICK")) << e.t.screenText();
  EXPECT_TRUE(e.exits());
}

TEST(FileDialogE2e, TenThousandFilesAndAPatternThatNarrowsThem) {
  Scratch s;
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.%s", i, i % 2 ? "odd" : "evn");
    std::ofstream(s.path() / name);
  }
  Editor e(s.path());
  ASSERT_TRUE(e.open());
  ASSERT_TRUE(e.t.waitFor("F00000.EVN")) << e.t.screenText();
  e.t.type("*.odd");
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.t.waitFor("*.ODD")) << "the pattern comes back in capitals\n" << e.t.screenText();
  ASSERT_TRUE(e.t.waitForGone("F00000.EVN")) << e.t.screenText();
  e.t.settle(50ms);
  EXPECT_TRUE(e.t.contains("F00001.ODD"));
  // To the end of the list and a pick there.
  const auto first = e.t.find("F00001.ODD");
  ASSERT_TRUE(first);
  e.t.click(first->first, first->second + 1);
  e.t.settle(50ms);
  e.t.send(keys::End);
  ASSERT_TRUE(e.t.waitFor("F09999.ODD")) << e.t.screenText();
  e.t.send(keys::Enter);  // Enter on the file list chooses the file
  ASSERT_TRUE(e.answer("F09999.ODD", "01-02-2003", "04:05:06"));
  EXPECT_EQ(stampOf(s.path() / "f09999.odd"), "01-02-2003 04:05:06");
  EXPECT_TRUE(e.exits());
}

TEST(FileDialogE2e, ADirectoryDeletedWhileShown) {
  Scratch s;
  s.file("keep/a.txt");
  s.file("gone/b.txt");
  Editor e(s.path() / "gone");
  ASSERT_TRUE(e.open());
  ASSERT_TRUE(e.t.waitFor("B.TXT")) << e.t.screenText();
  fs::remove_all(s.path() / "gone");
  // The stale name: a clear message and no questions; the editor stays.
  e.t.type("b.txt");
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.t.waitFor("Path not found")) << e.t.screenText();
  EXPECT_FALSE(e.t.contains("Change Date"));
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.t.waitForGone("not found")) << e.t.screenText();
  // Out of it by a typed path, and on to a file there.
  e.t.type("..\\keep\\a.txt");
  e.t.send(keys::Enter);
  ASSERT_TRUE(e.answer("A.TXT", "03-03-2003", "03:03:03"));
  EXPECT_EQ(stampOf(s.path() / "keep" / "a.txt"), "03-03-2003 03:03:03");
  EXPECT_TRUE(e.exits());
}

// Started in a directory deleted before the program looked at it: the editor says so, and a
// path typed from the root leads to a list of files that can be picked.
TEST(FileDialogE2e, StartedInADeletedDirectory) {
  Scratch s;
  s.file("there/found.txt");
  const fs::path gone = s.path() / "gone";
  // The shell enters the directory, removes it and runs hexcraft in its place.
  const std::string script = "mkdir '" + gone.string() + "' && cd '" + gone.string() + "' && rmdir '" + gone.string() +
                             "' && exec '" + hexcraftPath() + "'";
  Terminal t({"/bin/sh", "-c", script});
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('d'));
  ASSERT_TRUE(t.waitFor("Path not found")) << t.screenText();
  EXPECT_TRUE(t.contains("Edit Date and Time"));
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("Path not found")) << t.screenText();
  // The scratch folder from the root, as the program names it (C: is the host root).
  std::string typed;
  for (const char c : s.path().string()) typed += c == '/' ? '\\' : c;
  t.type(typed);
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("+THERE")) << t.screenText();
  EXPECT_FALSE(t.contains("not found")) << t.screenText();
  t.type("there\\found.txt");
  t.send(keys::Enter);
  const std::string prompt = "Change Date of FOUND.TXT to What?";
  ASSERT_TRUE(t.waitFor(prompt)) << t.screenText();
  t.settle(30ms);
  t.type("06-07-2008");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("Change Time of FOUND.TXT")) << t.screenText();
  t.settle(30ms);
  t.type("09:10:11");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("06-07-2008")) << t.screenText();
  EXPECT_EQ(stampOf(s.path() / "there" / "found.txt"), "06-07-2008 09:10:11");
  t.send(keys::CtrlF4);
  const auto status = t.waitExit(10s);
  ASSERT_TRUE(status) << t.screenText();
  EXPECT_FALSE(status->signaled);
  EXPECT_EQ(status->code, 0);
}

// The shared file-open dialog, as the archive viewer opens it.
TEST(FileDialogE2e, OpenDialogStandsAtRowOneColumnFourteenAndCancels) {
  Scratch s;
  s.file("inner/deep.zip");
  Editor e(s.path());
  Terminal& t = e.t;
  ASSERT_TRUE(e2e::hexcraftMainMenuShown(t));
  t.send(keys::alt('c'));
  ASSERT_TRUE(t.waitFor("Open Compressed File")) << t.screenText();
  ASSERT_TRUE(t.waitFor("+INNER")) << t.screenText();
  t.settle(30ms);
  EXPECT_EQ(t.find("Open Compressed File")->first, 1) << t.screenText();
  const auto label = t.find("File Name:");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->second, 16) << "column 14, its border, then the label at column 1 of the panel";
  // A typed directory moves the lists; a missing name keeps the dialog open.
  t.type("inner\\");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("DEEP.ZIP")) << t.screenText();
  t.type("nosuch.zip");
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitFor("File not found")) << t.screenText();
  t.send(keys::Enter);
  ASSERT_TRUE(t.waitForGone("File not found")) << t.screenText();
  EXPECT_TRUE(t.contains("Open Compressed File"));
  t.send(keys::Esc);
  ASSERT_TRUE(t.waitForGone("Open Compressed File")) << t.screenText();
  EXPECT_TRUE(t.waitFor("Leave Hexcraft")) << t.screenText();
  EXPECT_TRUE(e.exits());
}

}  // namespace
