// FileOpen over real host files whose names the DOS rules (blanks and trailing dots taken off,
// capitals, code page 437) cannot carry unchanged: each listed name, picked or typed, is handed
// back as shown and leads to exactly its own host file.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dialog_rig.h"
#include "dos_path.h"
#include "file_open.h"
#include "frm_cmn_dlg.h"
#include "host_file_system.h"
#include "temp_dir.h"

namespace hexcraft {
namespace {

struct HostName {
  const char* host;
  const char* visible;
};

// The neighbours each fault needs: a blank or a dot that trimming takes off, case twins, small
// letters with and without a capital in code page 437, and names that cannot be shown.
const HostName kNames[] = {
    {"X.TXT", "X.TXT"},
    {"X.TXT ", "X~1.TXT"},
    {" LEAD.TXT", "LEAD~1.TXT"},
    {"DOT.", "DOT~1"},
    {"TWIN.TXT", "TWIN.TXT"},
    {"twin.txt", "TWIN~1.TXT"},
    {"\xC3\xA4\xC3\xB6\xC3\xBC.txt", "\x8E\x99\x9A.TXT"},
    {"\xC3\xA2.txt", "\x83.TXT"},
    {"a*b?.txt", "A_B_~1.TXT"},
    {"\xE6\x97\xA5.txt", "_~1.TXT"},
};

class HostNamesDialog : public kestrel_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const HostName& n : kNames) makeFile(n.host, n.host);
    here_ = platform::currentDosDirectory();
  }

  struct Accepted {
    bool cancelled = true;
    std::string name, dir;
  };

  // Opens the dialog on the test folder; `act` runs once when the dialog waits for input.
  Accepted open(const std::function<void(FilePanel&, forms::HeadlessDisplay&)>& act) {
    forms::HostFileSystem files;
    testing::Rig rig(&files);
    bool acted = false;
    rig.whenIdle = [&](forms::Form& f) {
      if (acted) {
        rig.display.key(forms::key::Escape, 0, 27);
        return;
      }
      acted = true;
      act(dynamic_cast<FrmCmnDlg&>(f).panel, rig.display);
    };
    Accepted got;
    FileOpen(rig.app, got.name, got.dir, "*.*", "Open File", 0, 7, got.cancelled);
    EXPECT_TRUE(rig.boxes.empty()) << rig.boxes.front().text;
    return got;
  }

  // The host file the caller reaches by joining directory and name.
  std::string reached(const Accepted& got) const { return platform::hostPathOf(got.dir + "\\" + got.name); }

  std::string here_;
};

TEST_F(HostNamesDialog, EachListedNameIsPickedAsShownAndOpensItsOwnFile) {
  std::vector<std::string> listed;
  open([&](FilePanel& p, forms::HeadlessDisplay&) {
    for (int i = 0; i < p.filOpenList.listCount(); ++i) listed.push_back(p.filOpenList.list(i));
  });
  std::set<std::string> wanted;
  for (const HostName& n : kNames) wanted.insert(n.visible);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), wanted);
  ASSERT_EQ(listed.size(), std::size(kNames));

  std::set<std::string> hostFiles;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i]);
    // Home, Down to the entry, Enter: the list's own way of choosing.
    const Accepted got = open([&](FilePanel& p, forms::HeadlessDisplay& display) {
      p.filOpenList.setFocus();
      display.key(forms::key::Home, 0, 0);
      for (std::size_t k = 0; k < i; ++k) display.key(forms::key::Down, 0, 0);
      display.key(forms::key::Enter, 0, 13);
    });
    ASSERT_FALSE(got.cancelled);
    EXPECT_EQ(got.name, listed[i]);
    EXPECT_EQ(got.dir, here_);
    const std::string file = reached(got);
    EXPECT_EQ(TempDirTest::readFile(file), file.substr(file.rfind('/') + 1)) << "each file holds its own name";
    hostFiles.insert(file);
  }
  EXPECT_EQ(hostFiles.size(), listed.size()) << "no two names lead to the same file";
}

TEST_F(HostNamesDialog, ANameTypedInAnyCaseIsFoundAsTheListFoldsIt) {
  const struct {
    const char* typed;  // code page 437, as the text box holds it
    const char* name;   // handed back
    const char* host;   // reached
  } cases[] = {
      {"x~1.txt", "X~1.TXT", "X.TXT "},
      {"lead~1.txt", "LEAD~1.TXT", " LEAD.TXT"},
      {"  dot~1  ", "DOT~1", "DOT."},
      {"twin.txt", "TWIN.TXT", "TWIN.TXT"},
      {"Twin~1.Txt", "TWIN~1.TXT", "twin.txt"},
      {"\x84\x94\x81.txt", "\x8E\x99\x9A.TXT", "\xC3\xA4\xC3\xB6\xC3\xBC.txt"},
      {"\x8E\x99\x9A.TXT", "\x8E\x99\x9A.TXT", "\xC3\xA4\xC3\xB6\xC3\xBC.txt"},
      {"\x83.txt", "\x83.TXT", "\xC3\xA2.txt"},
      {"a_b_~1.txt", "A_B_~1.TXT", "a*b?.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const Accepted got = open([&](FilePanel& p, forms::HeadlessDisplay& display) {
      p.txtOpenFile.setFocus();
      display.type(c.typed);
      display.key(forms::key::Enter, 0, 13);
    });
    ASSERT_FALSE(got.cancelled);
    EXPECT_EQ(got.name, c.name);
    EXPECT_EQ(reached(got), host(c.host));
  }
}

}  // namespace
}  // namespace hexcraft
