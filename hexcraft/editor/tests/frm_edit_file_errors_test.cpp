// File errors in the hex editor during a whole Hexcraft run: a file that cannot be opened, a
// page that cannot be read and a save that fails are reported in a box, nothing typed is lost,
// nothing is written that the page does not hold, and Hexcraft keeps running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "child_process.h"
#include "editor_run.h"
#include "file_size_limit.h"
#include "immutable_file.h"
#include "refused_calls.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using kestrel_test::FileSizeLimit;
using testing::EditorRun;

constexpr std::string_view kErrorTitle = "Hexcraft v1.20 Error!";

std::string bytes(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 26);
  return data;
}

// Row r of the editor's hex view as the screen shows it.
std::string hexRow(EditorRun& run, int r) {
  run.app.application().refresh();
  const forms::Rect c = run.editor().pctHex.screenClientRect();
  return run.display.inner.plainRow(c.row + r).substr(static_cast<std::size_t>(c.col), 49);
}

class EditorErrorScenario : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    original = bytes(3000);
    makeFile("DATA.BIN", original);
  }
  std::string original;
};

// ---- Opening.

enum class OpenFault { ReplacedByDirectory, RemovedAfterListing };

struct OpenCase {
  const char* name;
  OpenFault fault;
  const char* message;
};

class OpenFailure : public EditorErrorScenario, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenFailure, IsReportedAndTheEditorGoesAsAfterACancelledDialog) {
  const OpenCase& c = GetParam();
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmCmnDlg", [&] {
    // The dialog lists DATA.BIN; what it names changes before it is picked.
    fs::remove(host("DATA.BIN"));
    if (c.fault == OpenFault::ReplacedByDirectory) fs::create_directory(host("DATA.BIN"));
    run.answer("DATA.BIN");
  });
  run.then("MsgBox", [&] {
    reported = true;
    EXPECT_EQ(run.activeCaption(), kErrorTitle);
    EXPECT_TRUE(run.shows(c.message));
    EXPECT_TRUE(run.shows("OK"));
    run.enter();
  });
  run.then("frmMainMenu", [&] {
    checked = true;
    EXPECT_FALSE(run.editor().loaded());
    EXPECT_FALSE(run.editor().state.editFile.isOpen());
    EXPECT_EQ(run.app.mainMenu().windowState(), forms::WindowState::Normal);
    if (c.fault == OpenFault::RemovedAfterListing) {
      EXPECT_FALSE(fs::exists(host("DATA.BIN"))) << "no file made";
    }
    // The program goes on: the editor opens again, this time on a file it can edit.
    makeFile("GOOD.BIN", "good");
    run.altKey('E');
  });
  run.then("frmCmnDlg", [&] { run.answer("GOOD.BIN"); });
  run.then("frmEditFile", [&] {
    EXPECT_EQ(run.editor().state.fileSize, 4);
    run.altKey('X');
  });
  EXPECT_EQ(run.editFile("unused"), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OpenFailure,
    ::testing::Values(OpenCase{"Directory", OpenFault::ReplacedByDirectory, "Error #75, Path/File access error"},
                      OpenCase{"Removed", OpenFault::RemovedAfterListing, "Error #53, File not found"}),
    [](const auto& param) { return std::string(param.param.name); });

// A file that may be read but not written opens for viewing; saving its page is refused with
// error 70 and keeps the page and its changes, and Save As puts them into a file that may be
// written, where editing goes on.
TEST_F(EditorErrorScenario, AReadOnlyFileOpensForViewingAndSavesUnderANewName) {
  std::optional<kestrel_test::ImmutableFile> immutable;
  if (::geteuid() == 0) {
    // Root may write any file with write bits off, but not an immutable one.
    immutable.emplace(host("DATA.BIN"));
    if (!immutable->active()) GTEST_SKIP() << "the file system keeps no immutable attribute";
  } else {
    fs::permissions(host("DATA.BIN"), fs::perms(0444));
  }
  EditorRun run;
  int reported = 0;
  bool viewed = false, kept = false, copied = false;
  const auto refused = [&] {
    ++reported;
    EXPECT_EQ(run.activeCaption(), kErrorTitle);
    EXPECT_TRUE(run.shows("Error #70, Permission denied"));
    run.enter();
  };
  run.then("frmEditFile", [&] {
    viewed = true;
    EXPECT_EQ(run.editor().lblSize.caption(), "3,000");
    EXPECT_EQ(hexRow(run, 0).substr(0, 10), "<61>62 63 ");
    run.display.inner.type("41");
    run.altKey('S');
  });
  run.then("MsgBox", refused);
  // Leaving the page: "Save Block?" Yes is refused the same way, and the page stays.
  run.then("frmEditFile", [&] { run.display.inner.key(forms::key::PageDown, 0); });
  run.then("MsgBox", [&] { run.display.inner.type("Y"); });
  run.then("MsgBox", refused);
  run.then("frmEditFile", [&] {
    kept = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.pageStart, 1);
    EXPECT_TRUE(e.state.blockChanged);
    EXPECT_EQ(hexRow(run, 0).substr(0, 10), " 41<62>63 ");
    run.altKey('V');
  });
  run.then("InputBox", [&] { run.answer("COPY.BIN"); });
  run.then("frmEditFile", [&] {
    copied = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.editPath, "COPY.BIN");
    EXPECT_FALSE(e.state.editFile.readOnly());
    EXPECT_FALSE(e.state.blockChanged);
    run.display.inner.type("42");
    run.altKey('S');
  });
  run.thenExit();
  EXPECT_EQ(run.editFile(platform::dosPathOf(host("DATA.BIN"))), 0);
  EXPECT_TRUE(viewed && kept && copied);
  EXPECT_EQ(reported, 2);
  immutable.reset();
  EXPECT_EQ(readFile(host("DATA.BIN")), original);
  EXPECT_EQ(readFile(host("COPY.BIN")), "AB" + original.substr(2));
}

// Another program cuts the file while a page of its old end is shown: the save writes only the
// bytes that are still in the file, and the page and the size follow the file's new length.
TEST_F(EditorErrorScenario, AFileCutByAnotherProgramIsNeverWrittenPastItsEnd) {
  EditorRun run;
  bool checked = false;
  run.then("frmEditFile", [&] {
    // The last page (bytes 2761 to 3000); its first byte and its last byte become "A".
    run.display.inner.key(forms::key::End, 0);
    run.display.inner.type("41");
  });
  run.then("frmEditFile", [&] {
    for (int i = 0; i < 14; ++i) run.display.inner.key(forms::key::Up, 0);
    for (int i = 0; i < 15; ++i) run.display.inner.key(forms::key::Left, 0);
    run.display.inner.type("41");
  });
  run.then("frmEditFile", [&] {
    ASSERT_EQ(run.editor().state.pageStart, 2761);
    ASSERT_EQ(::truncate(host("DATA.BIN").c_str(), 2800), 0);
    run.altKey('S');
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_FALSE(e.state.blockChanged);
    EXPECT_EQ(e.state.fileSize, 2800);
    EXPECT_EQ(e.lblSize.caption(), "2,800");
    // Row 2 holds bytes 2793 to 2800 and then the end of the file.
    EXPECT_EQ(hexRow(run, 2).substr(25), std::string(24, ' '));
    EXPECT_EQ(hexRow(run, 3), std::string(49, ' '));
  });
  run.thenExit();
  EXPECT_EQ(run.editFile(platform::dosPathOf(host("DATA.BIN"))), 0);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), original.substr(0, 2760) + "A" + original.substr(2761, 39));
}

// ---- Saving.

// What asks for the save of a typed page when the disk is full.
enum class SaveAsker { SaveButton, PageUp, Exit };

class SaveFailure : public EditorErrorScenario, public ::testing::WithParamInterface<SaveAsker> {};

TEST_P(SaveFailure, KeepsThePageChangedAndStopsWhatAsked) {
  const SaveAsker asker = GetParam();
  std::optional<FileSizeLimit> diskFull;
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmEditFile", [&] {
    // The last page (bytes 2761 to 3000) with the cursor on the last byte, which becomes "A".
    run.display.inner.key(forms::key::End, 0);
    run.display.inner.type("41");
  });
  run.then("frmEditFile", [&] {
    diskFull.emplace(2048);
    switch (asker) {
      case SaveAsker::SaveButton: run.altKey('S'); break;
      case SaveAsker::PageUp: run.display.inner.key(forms::key::PageUp, 0); break;
      case SaveAsker::Exit: run.altKey('X'); break;
    }
  });
  if (asker != SaveAsker::SaveButton) run.then("MsgBox", [&] { run.display.inner.type("Y"); });
  run.then("MsgBox", [&] {
    reported = true;
    EXPECT_EQ(run.activeCaption(), kErrorTitle);
    EXPECT_TRUE(run.shows("Error #61, Disk full"));
    run.enter();
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_TRUE(e.loaded());
    EXPECT_EQ(e.state.pageStart, 2761) << "the page was not replaced";
    EXPECT_TRUE(e.state.blockChanged);
    EXPECT_EQ(e.state.pageBytes[239], 'A');
    EXPECT_EQ(hexRow(run, 14).substr(43), "69<41>") << "the typed digits";
    EXPECT_EQ(readFile(host("DATA.BIN")), original);
    // Room on the disk again: the same page saves.
    diskFull.reset();
    run.altKey('S');
  });
  run.thenExit();
  EXPECT_EQ(run.editFile(platform::dosPathOf(host("DATA.BIN"))), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), original.substr(0, 2999) + "A");
}

INSTANTIATE_TEST_SUITE_P(Askers, SaveFailure,
                         ::testing::Values(SaveAsker::SaveButton, SaveAsker::PageUp, SaveAsker::Exit),
                         [](const auto& param) {
                           switch (param.param) {
                             case SaveAsker::SaveButton: return std::string("SaveButton");
                             case SaveAsker::PageUp: return std::string("PageUp");
                             case SaveAsker::Exit: return std::string("Exit");
                           }
                           return std::string();
                         });

// Saved means on the disk: a disk that fails to write the saved bytes out (fsync fails with EIO)
// is reported, not taken for a save. In a child, whose fsync a seccomp filter fails.
TEST_F(EditorErrorScenario, ASaveTheDiskCannotWriteOutIsReported) {
  constexpr int kNoFilter = 77;
  const int result = kestrel_test::inChild([&] {
    if (!kestrel_test::refuseCalls({{__NR_fsync, EIO}, {__NR_fdatasync, EIO}})) return kNoFilter;
    EditorRun run;
    bool reported = false;
    run.then("frmEditFile", [&] {
      run.display.inner.type("41");
      run.altKey('S');
    });
    run.then("MsgBox", [&] {
      reported = true;
      EXPECT_EQ(run.activeCaption(), kErrorTitle);
      EXPECT_TRUE(run.shows("Error #57")) << "the error is not the disk's";
      run.enter();
    });
    run.thenExit();
    run.editFile(platform::dosPathOf(host("DATA.BIN")));
    EXPECT_TRUE(reported) << "the failed write-out was taken for a save";
    return kestrel_test::childResult();
  });
  if (result == kNoFilter) GTEST_SKIP() << "no seccomp filter can be set here";
  EXPECT_EQ(result, 0);
}

// ---- Another program replaces the file.

// Another program puts a new file under the edited name (an editor that renames its copy over
// it, or one that removes the file and makes it again): the save writes the typed bytes, and
// only them, into the file the name leads to now, and leaves the old file as it was; the page
// then shows the new file.
TEST_F(EditorErrorScenario, ASaveGoesToTheFileTheNameLeadsToNow) {
  const std::string replacement(2000, 'Z');
  const struct {
    const char* what;
    std::function<void(const std::string&)> replace;
  } cases[] = {
      {"renamed over",
       [&](const std::string& p) {
         std::ofstream(p + ".new", std::ios::binary) << replacement;
         fs::rename(p + ".new", p);
       }},
      {"removed and made again",
       [&](const std::string& p) {
         fs::remove(p);
         std::ofstream(p, std::ios::binary) << replacement;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    makeFile("DATA.BIN", original);
    fs::create_hard_link(host("DATA.BIN"), host("OLD.BIN"));  // the old file, seen after it lost the name
    EditorRun run;
    bool checked = false;
    run.then("frmEditFile", [&] {
      run.display.inner.type("41");
      c.replace(host("DATA.BIN"));
      run.altKey('S');
    });
    run.then("frmEditFile", [&] {
      checked = true;
      FrmEditFile& e = run.editor();
      EXPECT_FALSE(e.state.blockChanged);
      EXPECT_EQ(e.state.fileSize, 2000);
      EXPECT_EQ(e.lblSize.caption(), "2,000");
      EXPECT_EQ(hexRow(run, 0).substr(0, 10), " 41<5A>5A ");
    });
    run.thenExit();
    EXPECT_EQ(run.editFile(platform::dosPathOf(host("DATA.BIN"))), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(readFile(host("DATA.BIN")), "A" + replacement.substr(1));
    EXPECT_EQ(readFile(host("OLD.BIN")), original);
    fs::remove(host("OLD.BIN"));
  }
}

// A file whose name differs from the edited one's only in case, made while the editor has it
// open, takes the DOS-form name the editor shows (NOTES.TXT); the save still goes into the file
// opened, by the host name it was opened under, and so do Change Size and Save As's copy.
TEST_F(EditorErrorScenario, ACaseTwinMadeSinceTheOpenGetsNothing) {
  makeFile("notes.txt", std::string(300, 'n'));
  EditorRun run;
  bool saved = false;
  run.then("frmEditFile", [&] {
    makeFile("NOTES.TXT", "twin");
    ASSERT_EQ(platform::hostPathOf(run.editor().state.editPath), host("NOTES.TXT"))
        << "the shown name leads to the twin";
    run.display.inner.type("41");
    run.altKey('S');
  });
  run.then("frmEditFile", [&] {
    saved = true;
    EXPECT_FALSE(run.editor().state.blockChanged);
    run.altKey('C');
  });
  run.then("InputBox", [&] {
    EXPECT_TRUE(run.shows("(currently 300)")) << "the prompt shows the edited file's size";
    run.answer("200");
  });
  run.then("frmEditFile", [&] { run.altKey('V'); });
  run.then("InputBox", [&] { run.answer("COPY.BIN"); });
  run.thenExit();
  EXPECT_EQ(run.editFile(platform::dosPathOf(host("notes.txt"))), 0);
  EXPECT_TRUE(saved);
  EXPECT_EQ(readFile(host("notes.txt")), "A" + std::string(199, 'n'));
  EXPECT_EQ(readFile(host("COPY.BIN")), "A" + std::string(199, 'n'));
  EXPECT_EQ(readFile(host("NOTES.TXT")), "twin");
}

// The edited file removed by another program, or its folder replaced by a plain file (the name
// then leads nowhere: ENOTDIR is no file there, not the file held): the save is refused with 53
// and makes no file of the name; the page keeps its typed bytes, and Save As saves them with the
// file held.
TEST_F(EditorErrorScenario, ASaveToARemovedFileIsRefusedAndSaveAsStillSavesIt) {
  const struct {
    const char* what;
    const char* edited;  // the host path under the folder
    std::function<void()> remove;
  } cases[] = {
      {"removed", "DATA.BIN", [&] { fs::remove(host("DATA.BIN")); }},
      {"its folder replaced by a plain file", "SUB/DATA.BIN",
       [&] {
         fs::rename(host("SUB"), host("GONE"));
         makeFile("SUB", "a plain file");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory(host("SUB"));
    makeFile("SUB/DATA.BIN", original);
    EditorRun run;
    bool reported = false, kept = false, copied = false;
    run.then("frmEditFile", [&] {
      run.display.inner.type("41");
      c.remove();
      run.altKey('S');
    });
    run.then("MsgBox", [&] {
      reported = true;
      EXPECT_EQ(run.activeCaption(), kErrorTitle);
      EXPECT_TRUE(run.shows("Error #53, File not found"));
      run.enter();
    });
    run.then("frmEditFile", [&] {
      kept = true;
      FrmEditFile& e = run.editor();
      EXPECT_TRUE(e.state.blockChanged);
      EXPECT_EQ(hexRow(run, 0).substr(0, 10), " 41<62>63 ");
      EXPECT_FALSE(fs::exists(host(c.edited)));
      run.altKey('V');
    });
    run.then("InputBox", [&] { run.answer("COPY.BIN"); });
    run.then("frmEditFile", [&] {
      copied = true;
      EXPECT_EQ(run.editor().state.editPath, "COPY.BIN");
      EXPECT_FALSE(run.editor().state.blockChanged);
    });
    run.thenExit();
    EXPECT_EQ(run.editFile(platform::dosPathOf(host(c.edited))), 0);
    EXPECT_TRUE(reported && kept && copied);
    EXPECT_FALSE(fs::exists(host(c.edited)));
    EXPECT_EQ(readFile(host("COPY.BIN")), "A" + original.substr(1));
    for (const char* name : {"COPY.BIN", "SUB", "GONE"}) fs::remove_all(host(name));
  }
}

// ---- Reading.

// Puts a new handle of the same file, opened with `flags`, on the descriptor the editor uses: a
// write-only one makes its next read fail while writes would still go through.
void reopenEditorFile(const std::string& hostPath, int flags) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != fs::path(hostPath)) continue;
    const int handle = ::open(hostPath.c_str(), flags | O_CLOEXEC);
    ASSERT_GE(handle, 0);
    ASSERT_GE(::dup2(handle, std::stoi(entry.path().filename().string())), 0);
    ::close(handle);
    return;
  }
  FAIL() << "no descriptor for " << hostPath;
}

TEST_F(EditorErrorScenario, APageThatCannotBeReadShowsEmptyAndIsNeverWritten) {
  EditorRun run;
  bool reported = false, checked = false;
  run.then("frmEditFile", [&] {
    reopenEditorFile(run.editor().state.editFile.hostPath(), O_WRONLY);
    run.display.inner.key(forms::key::PageDown, 0);
  });
  run.then("MsgBox", [&] {
    reported = true;
    EXPECT_EQ(run.activeCaption(), kErrorTitle);
    EXPECT_TRUE(run.shows("Error #52, Bad file name or number"));
    run.enter();
  });
  run.then("frmEditFile", [&] {
    checked = true;
    FrmEditFile& e = run.editor();
    EXPECT_EQ(e.state.pageStart, 241);
    EXPECT_EQ(e.lblByte.caption(), "241");
    EXPECT_EQ(hexRow(run, 1), std::string(49, ' '));
    // Typed bytes and a save do not reach the file, nor a copy made while the page still
    // holds nothing it read.
    run.display.inner.type("4142");
    run.altKey('S');
  });
  run.then("frmEditFile", [&] {
    EXPECT_FALSE(run.editor().state.blockChanged);
    reopenEditorFile(run.editor().state.editFile.hostPath(), O_RDWR);
    run.altKey('V');
  });
  run.then("InputBox", [&] { run.answer("COPY.BIN"); });
  run.thenExit();
  EXPECT_EQ(run.editFile(platform::dosPathOf(host("DATA.BIN"))), 0);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(checked);
  EXPECT_EQ(readFile(host("DATA.BIN")), original);
  EXPECT_EQ(readFile(host("COPY.BIN")), original);
}

}  // namespace
}  // namespace hexcraft
