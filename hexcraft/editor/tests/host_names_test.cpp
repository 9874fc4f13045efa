// Host names through every way a name comes in: Tailwipe's argument and Clockset's file
// specification as the shell hands them, the file dialog's pick and its typed name, and Save As's
// typed name.
// One table, run in a real folder: which host file each reaches, or the error it ends with.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cp437.h"
#include "editor_run.h"
#include "frm_cmn_dlg.h"
#include "process.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;
using testing::EditorRun;

// The folder each case starts from; every file holds its own name and a marker byte (26).
const char* const kFiles[] = {"README.TXT",   "readme.txt",       "\xC3\x9F.txt",
                              "\xCE\xB2.txt", "\xE2\x82\xAC.txt", "\xD0\x94\xD0\xBE\xD0\xBA/x.txt"};
// What another program adds between the listing and the pick: each sorts first of its group, so
// the tags of the names after it move on ("readme.txt" from README~1.TXT to README~2.TXT, and
// ß.TXT takes the plain name from "ß.txt").
const char* const kAdded[] = {"Readme.txt", "\xC3\x9F.TXT", "\xC2\xA4.txt"};

// Outcomes: a host file reached (relative to the folder), "+name" for a file created, "#64" for
// error 64 "Bad file name" with nothing created, "none" for Clockset's "No File(s) Found!", "not
// found" for the dialog's "File not found", "pattern" for a typed name the dialog takes as its
// new pattern; nullptr where the entry point cannot take the name (a text box holds code page
// 437 only, a pick needs a listed line).
struct Row {
  const char* given;   // as the shell hands it (UTF-8)
  const char* listed;  // the dialog's line for it (code page 437), nullptr for none
  const char* tailwipe;
  const char* clockset;
  const char* pick;
  const char* typed;
  const char* saveAs;
};

const Row kTable[] = {
    {"README.TXT", "README.TXT", "README.TXT", "README.TXT", "README.TXT", "README.TXT", "README.TXT"},
    // A host name is that file on the command line; typed in a form it is a DOS name, as ever.
    {"readme.txt", "README~1.TXT", "readme.txt", "readme.txt", "readme.txt", "README.TXT", "README.TXT"},
    // Code page 437 has one character for both.
    {"\xC3\x9F.txt", "\xE1.TXT", "\xC3\x9F.txt", "\xC3\x9F.txt", "\xC3\x9F.txt", "\xC3\x9F.txt", "\xC3\x9F.txt"},
    {"\xCE\xB2.txt", "\xE1~1.TXT", "\xCE\xB2.txt", "\xCE\xB2.txt", "\xCE\xB2.txt", "\xC3\x9F.txt", "\xC3\x9F.txt"},
    // No code page 437 form at all.
    {"\xE2\x82\xAC.txt", "_~1.TXT", "\xE2\x82\xAC.txt", "\xE2\x82\xAC.txt", "\xE2\x82\xAC.txt", nullptr, nullptr},
    {"\xD0\x94\xD0\xBE\xD0\xBA/x.txt", nullptr, "\xD0\x94\xD0\xBE\xD0\xBA/x.txt", "\xD0\x94\xD0\xBE\xD0\xBA/x.txt",
     nullptr, nullptr, nullptr},
    // Names that cannot be DOS names create nothing.
    {"NEW*.TXT", nullptr, "#64", "none", nullptr, "pattern", "#64"},
    {"\xE4\xB8\xAD.txt", nullptr, "#64", "none", nullptr, nullptr, nullptr},
    // A missing plain name is a new file where a file is made.
    {"new.txt", nullptr, "+new.txt", "none", nullptr, "not found", "+NEW.TXT"},
};

constexpr time_t kOldStamp = 700000000;  // 1992

class HostNames : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    reset();
  }

  void reset() {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const char* name : kFiles) stampOld(makeFile(name, std::string(name) + "\x1a"));
  }
  static void stampOld(const std::string& path) {
    const timespec times[2] = {{kOldStamp, 0}, {kOldStamp, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // Every file of the folder, relative to it, with its content and modification time.
  struct Seen {
    std::string content;
    time_t stamp;
  };
  std::map<std::string, Seen> files() const {
    std::map<std::string, Seen> seen;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (!entry.is_regular_file()) continue;
      struct stat st {};
      ::stat(entry.path().c_str(), &st);
      seen[fs::relative(entry.path(), dir_).string()] = {readFile(entry.path().string()), st.st_mtim.tv_sec};
    }
    return seen;
  }

  // The one file that differs between two looks ("+name" when it is new), "" for none, "many"
  // for more than one.
  static std::string changed(const std::map<std::string, Seen>& before, const std::map<std::string, Seen>& after) {
    std::string found;
    for (const auto& [name, now] : after) {
      const auto old = before.find(name);
      std::string what;
      if (old == before.end()) what = "+" + name;
      else if (old->second.content != now.content || old->second.stamp != now.stamp) what = name;
      if (what.empty()) continue;
      if (!found.empty()) return "many";
      found = what;
    }
    return found;
  }

  std::string relative(const std::string& hostPath) const { return fs::relative(hostPath, dir_).string(); }

  std::string tailwipe(const std::string& given) {
    const auto before = files();
    kestrel_test::ProcessOptions options;
    options.cwd = dir_;
    const auto r = kestrel_test::runProcess(kestrel_test::programBesideTest("tailwipe"), {given}, options);
    const std::string what = changed(before, files());
    if (r.output.find("Error #64...") != std::string::npos && r.exitStatus != 0) return what.empty() ? "#64" : what;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    return what;
  }

  std::string clockset(const std::string& given) {
    const auto before = files();
    kestrel_test::ProcessOptions options;
    options.cwd = dir_;
    const auto r =
        kestrel_test::runProcess(kestrel_test::programBesideTest("clockset"), {"/D:01-02-1999", given}, options);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    const std::string what = changed(before, files());
    if (r.output.find("No File(s) Found!") != std::string::npos) return what.empty() ? "none" : what;
    return what;
  }

  // Opens the editor through the dialog, where `inDialog` acts; the host file it opened, or what
  // the dialog said instead.
  std::string throughDialog(const std::function<void(EditorRun&)>& inDialog) {
    EditorRun run;
    std::string result;
    run.then("frmMainMenu", [&] { run.altKey('E'); });
    run.then("frmCmnDlg", [&] { inDialog(run); });
    run.then("MsgBox", [&] {
      if (run.shows("File not found")) result = "not found";
      run.enter();
    });
    run.then("frmCmnDlg", [&] {
      if (result.empty()) result = "pattern";
      run.escape();
    });
    run.then("frmEditFile", [&] {
      result = relative(run.editor().state.editFile.hostPath());
      run.altKey('X');
    });
    run.then("frmMainMenu", [&] { run.altKey('X'); });
    EXPECT_EQ(run.runToEnd(), 0);
    return result;
  }

  std::string pick(const std::string& listed) {
    return throughDialog([&](EditorRun& run) {
      auto& panel = dynamic_cast<FrmCmnDlg&>(*run.app.application().activeForm()).panel;
      int line = -1;
      for (int i = 0; i < panel.filOpenList.listCount(); ++i)
        if (panel.filOpenList.list(i) == listed) line = i;
      ASSERT_GE(line, 0) << listed;
      panel.filOpenList.setFocus();
      run.headless().key(forms::key::Home, 0, 0);
      for (int i = 0; i < line; ++i) run.headless().key(forms::key::Down, 0, 0);
      // Another program adds names after the list was read, before the line is chosen.
      for (const char* name : kAdded) std::ofstream(host(name), std::ios::binary) << name;
      run.enter();
    });
  }

  std::string typed(const std::string& text) {
    return throughDialog([&](EditorRun& run) {
      auto& panel = dynamic_cast<FrmCmnDlg&>(*run.app.application().activeForm()).panel;
      panel.txtOpenFile.setFocus();
      run.answer(text);
    });
  }

  std::string saveAs(const std::string& text) {
    makeFile("SRC.BIN", "the copy");
    const auto before = files();
    EditorRun run;
    std::string box;
    run.then("frmEditFile", [&] { run.altKey('V'); });
    run.then("InputBox", [&] { run.answer(text); });
    run.then("MsgBox", [&] {
      box = run.shows("Error #64, Bad file name") ? "#64" : "another box";
      run.enter();
    });
    run.thenExit();
    EXPECT_EQ(run.editFile(platform::dosPathOf(host("SRC.BIN"))), 0);
    const std::string what = changed(before, files());
    if (!box.empty()) return what.empty() ? box : what;
    return what;
  }
};

TEST_F(HostNames, EachEntryPointReachesTheFileItsRuleNames) {
  for (const Row& row : kTable) {
    SCOPED_TRACE(row.given);
    const std::optional<std::string> cp437 = platform::utf8ToCp437(row.given);
    reset();
    EXPECT_EQ(tailwipe(row.given), row.tailwipe) << "Tailwipe's argument";
    reset();
    EXPECT_EQ(clockset(row.given), row.clockset) << "Clockset's file specification";
    if (row.listed != nullptr) {
      reset();
      EXPECT_EQ(pick(row.listed), row.pick) << "the dialog's pick of " << row.listed << " after names were added";
    }
    if (row.typed != nullptr) {
      ASSERT_TRUE(cp437);
      reset();
      EXPECT_EQ(typed(*cp437), row.typed) << "the dialog's typed name";
    }
    if (row.saveAs != nullptr) {
      reset();
      EXPECT_EQ(saveAs(*cp437), row.saveAs) << "Save As's typed name";
    }
  }
}

}  // namespace
}  // namespace hexcraft
