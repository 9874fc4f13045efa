// The archive viewer inside a whole Hexcraft run on the headless display: the main menu's
// button, the real file-open dialog over the host's files, a ZIP made by zip, and the way back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dos_path.h"
#include "frm_compressed_file.h"
#include "kestrun.h"
#include "listing_line.h"
#include "scripted_hexcraft_run.h"

namespace hexcraft {
namespace {

namespace fs = std::filesystem;

// A tool form that only shows itself, standing in for another open tool.
class OtherTool final : public forms::Form {
 public:
  explicit OtherTool(forms::Application& app) : Form(app, "frmEditFile", forms::FormKind::Child, {14, 2, 5, 20}) {
    onLoad = [this] { show(); };
  }
};

// Hexcraft with the viewer (and a stand-in editor) installed. Each time input runs out, the
// step for the form that takes the keys runs; a form without a step ends the test's input.
struct HexcraftRun : testing::ScriptedHexcraftRun<forms::HeadlessDisplay> {
  using Services = std::function<std::unique_ptr<ArchiveServices>()>;
  // The viewer reads archives through libkestrun, or through `services` when given.
  explicit HexcraftRun(Services services = nullptr) {
    app.tools().add("frmCompressedFile", [services](const ShellForms& s) {
      return services ? std::make_unique<FrmCompressedFile>(s, services()) : std::make_unique<FrmCompressedFile>(s);
    });
    app.tools().add("frmEditFile", [](const ShellForms& s) { return std::make_unique<OtherTool>(s.app); });
  }

  void pick(const std::string& dosPath) { answer(dosPath); }
  FrmCompressedFile* viewer() const {
    return dynamic_cast<FrmCompressedFile*>(const_cast<HexcraftRun*>(this)->app.tools().form("frmCompressedFile"));
  }
  std::vector<std::string> listLines() const {
    std::vector<std::string> lines;
    const auto& list = viewer()->lstCompressedFile;
    for (int i = 0; i < list.listCount(); ++i) lines.push_back(list.list(i));
    return lines;
  }
};

// A folder with a stored (uncompressed) ZIP of three members and a file that is no archive.
class ArchiveViewerScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v zip >/dev/null 2>&1") != 0) GTEST_SKIP() << "zip is not installed";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    folder = fs::temp_directory_path() / ("kestrel-viewer-" + std::to_string(::getpid()));
    fs::create_directories(folder / "in");
    std::ofstream(folder / "in" / "README.TXT") << "hello\n";
    std::ofstream(folder / "in" / "TWENTY_CHARS_NAME.TX") << "";
    std::ofstream(folder / "in" / "A_MEMBER_NAME_OF_29_CHARS.TXT") << std::string(1500, 'x');
    std::ofstream(folder / "NOTES.TXT") << "not an archive\n";
    const std::string in = (folder / "in").string();
    ASSERT_EQ(
        std::system(("cd '" + in +
                     "' && touch -d '2000-01-02 03:04:06' * && zip -q -0 -X ../T.ZIP README.TXT "
                     "TWENTY_CHARS_NAME.TX A_MEMBER_NAME_OF_29_CHARS.TXT && touch -d '1994-11-01 12:34:56' ../T.ZIP")
                        .c_str()),
        0);
    archive = platform::dosPathOf((folder / "T.ZIP").string());
    notes = platform::dosPathOf((folder / "NOTES.TXT").string());
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }

  fs::path folder;
  std::string archive, notes;
};

TEST_F(ArchiveViewerScenario, ListsTheArchiveAndExitRestoresTheMainMenu) {
  HexcraftRun run;
  FrmMainMenu& menu = run.app.mainMenu();
  bool sawDialog = false, sawViewer = false, backAtMenu = false;
  run.then("frmMainMenu", [&] { run.altKey('C'); });
  run.then("frmCmnDlg", [&] {
    sawDialog = true;
    const forms::Form* dialog = run.app.application().activeForm();
    EXPECT_EQ(dialog->caption(), "Open Compressed File");
    EXPECT_EQ(dialog->foreColor(), 0);
    EXPECT_EQ(dialog->backColor(), 7);
    run.pick(archive);
  });
  run.then("frmCompressedFile", [&] {
    sawViewer = true;
    FrmCompressedFile& v = *run.viewer();
    EXPECT_EQ(v.caption(), "View Compressed File");
    EXPECT_EQ(v.rect(), (forms::Rect{3, 0, 17, 80}));
    EXPECT_EQ(v.activeControl(), &v.cmdExit);
    EXPECT_EQ(menu.windowState(), forms::WindowState::Minimized);
    EXPECT_EQ(v.lblName.caption(), archive);
    EXPECT_EQ(v.lblDate.caption(), "11-01-1994");
    EXPECT_EQ(v.lblTime.caption(), "12:34:56");
    const auto lines = run.listLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "README.TXT          01-02-00 03:04:06 363A3020           6           6");
    EXPECT_EQ(lines[3], "TWENTY_CHARS_NAME.TX01-02-00 03:04:06 00000000           0           0");
    // 22 characters shown: the columns after the name move two to the right.
    EXPECT_EQ(lines[4].substr(0, 40), "...AME_OF_29_CHARS.TXT01-02-00 03:04:06 ");
    EXPECT_EQ(lines[4].substr(48), "       1,500       1,500");
    // The form shows its labels and the listing's first lines (input is still being taken
    // before the next drawing, so the screen is drawn here).
    run.app.application().refresh();
    EXPECT_NE(run.display.find("File Name:").first, -1);
    EXPECT_NE(run.display.find(archive).first, -1);
    EXPECT_NE(run.display.find("Filename            Date").first, -1);
    EXPECT_NE(run.display.find("README.TXT          01-02-00").first, -1);
    run.altKey('X');
  });
  run.then("frmMainMenu", [&] {
    backAtMenu = true;
    EXPECT_FALSE(run.viewer()->loaded());
    EXPECT_EQ(menu.windowState(), forms::WindowState::Normal);
    run.altKey('X');
  });
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(sawDialog);
  EXPECT_TRUE(sawViewer);
  EXPECT_TRUE(backAtMenu);
}

// One member with a name of 22 characters and sizes of a thousand million and more.
class OneHugeMember final : public ArchiveServices {
 public:
  void getFileDate(const std::string&, int16_t& month, int16_t& day, int16_t& year) override {
    month = 11, day = 1, year = 1994;
  }
  void getFileTime(const std::string&, int16_t& hour, int16_t& minute, int16_t& second) override {
    hour = minute = second = 0;
  }
  void findFirst(const std::string&, const std::string&, int16_t& status) override { status = 0; }
  void findNext(int16_t& status) override { status = 1; }
  void entryName(std::string& text, int16_t& length) override {
    text = "A_NAME_OF_22_CHARS.BIN";
    length = static_cast<int16_t>(text.size());
    text.resize(80, ' ');
  }
  void entryDate(int16_t& month, int16_t& day, int16_t& year) override { month = 1, day = 2, year = 2000; }
  void entryTime(int16_t& hour, int16_t& minute, int16_t& second) override { hour = 3, minute = 4, second = 6; }
  void entryCrc(uint32_t& crc) override { crc = 0xFFFFFFFF; }
  void entrySizes(int64_t& uncompressed, int64_t& compressed) override {
    uncompressed = 5'000'000'000;
    compressed = 1'234'567'890;
  }
  void close() override {}
};

// An archive that takes long to read: findFirst reports its progress twice, with Esc pressed
// before the second report, and then lists the one member read before Esc.
class SlowArchive final : public ArchiveServices {
 public:
  SlowArchive(forms::HeadlessDisplay& display, std::function<void()> whileReading)
      : display_(display), whileReading_(std::move(whileReading)) {}
  void getFileDate(const std::string&, int16_t& month, int16_t& day, int16_t& year) override {
    month = 11, day = 1, year = 1994;
  }
  void getFileTime(const std::string&, int16_t& hour, int16_t& minute, int16_t& second) override {
    hour = minute = second = 0;
  }
  void setProgress(std::function<bool(int64_t)> progress) override { progress_ = std::move(progress); }
  void findFirst(const std::string&, const std::string&, int16_t& status) override {
    // No other input arrives while the archive is read.
    const auto idle = std::exchange(display_.onIdle, nullptr);
    goOn_.push_back(progress_ && progress_(0));
    whileReading_();
    display_.key(forms::key::Escape, 0, 27);
    goOn_.push_back(progress_ && progress_(1));
    display_.onIdle = idle;
    status = 0;
  }
  void findNext(int16_t& status) override { status = goOn_.back() ? int16_t{1} : kestrun::kArchiveListingStopped; }
  void entryName(std::string& text, int16_t& length) override {
    text = "FIRST.TXT";
    length = static_cast<int16_t>(text.size());
    text.resize(80, ' ');
  }
  void entryDate(int16_t& month, int16_t& day, int16_t& year) override { month = 1, day = 2, year = 2000; }
  void entryTime(int16_t& hour, int16_t& minute, int16_t& second) override { hour = 3, minute = 4, second = 6; }
  void entryCrc(uint32_t& crc) override { crc = 0x12345678; }
  void entrySizes(int64_t& uncompressed, int64_t& compressed) override { uncompressed = compressed = 10; }
  void close() override {}

  std::vector<bool> goOn_;  // what each progress report answered

 private:
  forms::HeadlessDisplay& display_;
  std::function<void()> whileReading_;
  std::function<bool(int64_t)> progress_;
};

TEST_F(ArchiveViewerScenario, WhileTheArchiveIsReadTheListSaysSoAndEscStopsIt) {
  forms::HeadlessDisplay* display = nullptr;
  std::function<void()> whileReading;
  SlowArchive* services = nullptr;
  HexcraftRun run([&] {
    auto made = std::make_unique<SlowArchive>(*display, [&] { whileReading(); });
    services = made.get();
    return made;
  });
  display = &run.display;
  bool sawReading = false, checked = false;
  whileReading = [&] {
    sawReading = true;
    const auto lines = run.listLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], readingLine(0));
    EXPECT_NE(run.display.find("Reading The Archive: 0 Members So Far (Esc Stops)").first, -1);
  };
  run.then("frmMainMenu", [&] { run.altKey('C'); });
  run.then("frmCmnDlg", [&] { run.pick(archive); });
  run.then("frmCompressedFile", [&] {
    checked = true;
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(services->goOn_, (std::vector<bool>{true, false}));
    const auto lines = run.listLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].substr(0, 10), "FIRST.TXT ");
    EXPECT_EQ(lines[3], kListingStopped);
    run.altKey('X');
  });
  run.then("frmMainMenu", [&] { run.altKey('X'); });
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(sawReading);
  EXPECT_TRUE(checked);
}

TEST_F(ArchiveViewerScenario, SizesOfThirteenCharactersAreShownWhole) {
  HexcraftRun run([] { return std::make_unique<OneHugeMember>(); });
  bool checked = false;
  run.then("frmMainMenu", [&] { run.altKey('C'); });
  run.then("frmCmnDlg", [&] { run.pick(archive); });
  run.then("frmCompressedFile", [&] {
    checked = true;
    const std::string line = "A_NAME_OF_22_CHARS.BIN01-02-00 03:04:06 FFFFFFFF 1,234,567,890 5,000,000,000";
    ASSERT_EQ(run.listLines().at(2), line);
    run.app.application().refresh();
    const auto at = run.display.find(line);
    EXPECT_NE(at.first, -1) << "the line is not shown whole";
    run.altKey('X');
  });
  run.then("frmMainMenu", [&] { run.altKey('X'); });
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(checked);
}

// An archive deep in a folder whose name holds "&": the path label shows the path's end, the
// archive's own name included, and the "&" as it is.
TEST_F(ArchiveViewerScenario, ADeepPathShowsItsEndAndItsAmpersand) {
  const fs::path deep = folder / "A_LONG_FOLDER_NAME_ONE" / "A_LONG_FOLDER_NAME_TWO" / "R&D";
  fs::create_directories(deep);
  fs::copy_file(folder / "T.ZIP", deep / "T.ZIP");
  const std::string deepArchive = platform::dosPathOf((deep / "T.ZIP").string());
  ASSERT_GT(deepArchive.size(), 50u);
  HexcraftRun run;
  bool checked = false;
  run.then("frmMainMenu", [&] { run.altKey('C'); });
  run.then("frmCmnDlg", [&] { run.pick(deepArchive); });
  run.then("frmCompressedFile", [&] {
    checked = true;
    EXPECT_EQ(run.viewer()->lblName.caption(), deepArchive) << "the label holds the whole path";
    run.app.application().refresh();
    const auto at = run.display.find("A_LONG_FOLDER_NAME_TWO\\R&D\\T.ZIP");
    ASSERT_NE(at.first, -1) << "the path's end is not shown";
    EXPECT_NE(run.display.row(at.first).find("..."), std::string::npos) << run.display.row(at.first);
    run.altKey('X');
  });
  run.then("frmMainMenu", [&] { run.altKey('X'); });
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(checked);
}

TEST_F(ArchiveViewerScenario, CancelledDialogUnloadsTheViewerAndLeavesTheMainMenu) {
  HexcraftRun run;
  FrmMainMenu& menu = run.app.mainMenu();
  bool checked = false;
  run.then("frmMainMenu", [&] { run.altKey('C'); });
  run.then("frmCmnDlg", [&] { run.display.key(forms::key::Escape, 0, 27); });
  run.then("frmMainMenu", [&] {
    checked = true;
    ASSERT_NE(run.viewer(), nullptr);
    EXPECT_FALSE(run.viewer()->loaded());
    EXPECT_FALSE(run.viewer()->visible());
    EXPECT_EQ(run.app.application().formCount(), 2);
    EXPECT_EQ(menu.windowState(), forms::WindowState::Normal);
    EXPECT_TRUE(menu.visible());
    EXPECT_EQ(run.display.find("View Compressed File").first, -1);
    run.altKey('X');
  });
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(checked);
}

TEST_F(ArchiveViewerScenario, AFileThatIsNoArchiveShowsNoFilesFound) {
  HexcraftRun run;
  bool checked = false;
  run.then("frmMainMenu", [&] { run.altKey('C'); });
  run.then("frmCmnDlg", [&] { run.pick(notes); });
  run.then("frmCompressedFile", [&] {
    checked = true;
    EXPECT_EQ(run.listLines(), (std::vector<std::string>{std::string(kListingHeader), std::string(kListingRule),
                                                         std::string(kNoFilesFound)}));
    run.app.application().refresh();
    EXPECT_NE(run.display.find("No File(s) Found").first, -1);
    run.altKey('X');
  });
  run.then("frmMainMenu", [&] { run.altKey('X'); });
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(checked);
}

TEST_F(ArchiveViewerScenario, WithAnotherToolOpenExitLeavesTheMainMenuMinimised) {
  HexcraftRun run;
  FrmMainMenu& menu = run.app.mainMenu();
  bool checked = false;
  run.then("frmMainMenu", [&] { run.altKey('E'); });
  // The stand-in editor takes the keys; the main menu's button is clicked with the mouse.
  run.then("frmEditFile", [&] {
    const forms::Rect at = menu.cmdCompressedFile.screenRect();
    run.display.click(at.row, at.col + 2);
  });
  run.then("frmCmnDlg", [&] { run.pick(archive); });
  run.then("frmCompressedFile", [&] { run.altKey('X'); });
  auto afterViewer = [&] {
    checked = true;
    EXPECT_FALSE(run.viewer()->loaded());
    EXPECT_EQ(run.app.application().formCount(), 3);
    EXPECT_EQ(menu.windowState(), forms::WindowState::Minimized);
    run.app.tools().form("frmEditFile")->unload();
    menu.unload();
  };
  run.then("frmEditFile", afterViewer);
  run.then("frmMainMenu", afterViewer);
  EXPECT_EQ(run.runToEnd(), 0);
  EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace hexcraft
