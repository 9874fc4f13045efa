// Texts that meet the 80 x 25 screen: message and input boxes keep to it (a long title keeps its
// end, a long message is wrapped and shown whole), and a path label shows a deep path's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caption_text.h"
#include "forms_harness.h"
#include "label.h"

namespace forms {
namespace {

using testing::Harness;

// A text within the width comes back as it is. A longer path keeps its root and as many whole
// trailing parts as fit after "C:\...\". The first case has 37 characters for 33 columns: two
// parts give 28, while adding the B part would give 39.
TEST(ShortenKeepingEnd, KeepsTheEndAndMarksTheCut) {
  struct Case {
    std::string text;
    int width;
    std::string shown;
  };
  const Case cases[] = {
      {"C:\\A\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD", 33, "C:\\...\\CCCCCCCCCC\\DDDDDDDDDD"},
      {"C:\\A\\BBBBBBBBBB\\CCCCCCCCCC", 33, "C:\\A\\BBBBBBBBBB\\CCCCCCCCCC"},  // fits: as it is
      {"C:\\", 33, "C:\\"},
      // The last part alone is too long for "C:\...": the end of the text, marked.
      {"C:\\TMP\\A-VERY-LONG-FILE-NAME-INDEED.TXT", 20, "...E-NAME-INDEED.TXT"},
      {"Not a path at all, but far too long", 20, "... but far too long"},
      {"ABCDEF", 2, "EF"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortenKeepingEnd(c.text, c.width), c.shown) << c.text;
}

// What a box showed: its rows as plain text, found by its title.
struct ShownBox {
  // The top row stays at -1 when no row holds the title, so a test must check it before it relies
  // on the other fields.
  int top = -1, bottom = -1, left = -1, right = -1;
  std::string title;               // the title row, blanks at both ends removed
  std::vector<std::string> lines;  // the text rows inside the border, blanks at both ends removed
};

// An all-blank text has no first character to start from and returns early, because substr would
// throw on npos.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Finds the box by the end of its title, since shortening may have replaced the start. The text
// must not occur on a higher row, as the first match from the top counts.
ShownBox readBox(const HeadlessDisplay& d, const std::string& titleEnd) {
  ShownBox box;
  for (int r = 0; r < kScreenRows && box.top < 0; ++r)
    if (d.plainRow(r).find(titleEnd) != std::string::npos) box.top = r;
  if (box.top < 0) return box;
  box.title = trimmed(d.plainRow(box.top));
  // The box's side borders stand on the row below the title.
  const std::string below = d.plainRow(box.top + 1);
  // The first and last '|' of that row give the columns for the whole box, so nothing beside the
  // box may show a '|' there.
  box.left = static_cast<int>(below.find('|'));
  box.right = static_cast<int>(below.rfind('|'));
  for (int r = box.top + 1; r < kScreenRows; ++r) {
    const std::string row = d.plainRow(r);
    // A '+' in the left border column is the corner of the bottom border and ends the text.
    if (row[static_cast<std::size_t>(box.left)] == '+') {
      box.bottom = r;
      break;
    }
    // Both border columns are left out: borders at 10 and 30 leave the 19 characters from column
    // 11 on.
    const std::string inside =
        trimmed(row.substr(static_cast<std::size_t>(box.left + 1), static_cast<std::size_t>(box.right - box.left - 1)));
    // Blank rows are dropped, so the lines tell the order of the texts but not their spacing. A
    // button row is kept like any other text.
    if (!inside.empty()) box.lines.push_back(inside);
  }
  return box;
}

// Undoes the wrapping by joining the rows with one blank each, so a comparison does not depend on
// where the lines were broken.
std::string joinedWords(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : " ") + l;
  return out;
}

// Numbers its words ("word0 word1 word2"), so a word lost, doubled or moved by the wrapping shows
// up in the comparison.
std::string repeatedSentence(int words) {
  std::string out;
  for (int i = 0; i < words; ++i) out += (i ? " word" : "word") + std::to_string(i);
  return out;
}

struct BoxCase {
  const char* what;
  std::string title;
  std::string message;
  std::string shownTitle;  // the title row as shown
  std::string shownText;   // the message's rows joined by blanks (line breaks as blanks)
};

TEST(MessageBox, FitsTheScreenWithItsTitleShortenedAndItsTextWhole) {
  const std::string longLine = repeatedSentence(18);  // about 120 characters
  std::string nineLongLines;
  for (int i = 0; i < 9; ++i) nineLongLines += (i ? "\r\n" : "") + longLine;
  // Short lines "line 1" to "line n", and the first n of them joined as the box shows them.
  const auto numberedLines = [](int n, const char* separator) {
    std::string out;
    for (int i = 1; i <= n; ++i) out += (i > 1 ? separator : "") + std::string("line ") + std::to_string(i);
    return out;
  };
  const BoxCase cases[] = {
      {"missing tool in a deep folder",
       "C:\\HOME\\BUILDER\\WORK\\KESTREL-CHECKOUT\\BUILD\\CI\\OUT\\STAGING\\ANOTHER-FOLDER\\BIN\\PAGEVIEW "
       "Non-Existant!",
       "Cannot Chain To Executable!", "C:\\...\\BUILD\\CI\\OUT\\STAGING\\ANOTHER-FOLDER\\BIN\\PAGEVIEW Non-Existant!",
       "Cannot Chain To Executable!"},
      {"title and message longer than the screen", std::string(90, 'T') + " End!", repeatedSentence(40),
       "..." + std::string(70, 'T') + " End!", repeatedSentence(40)},
      {"a message that needs the whole width to fit the rows", "Short", nineLongLines, "Short",
       [&] {
         std::string all;
         for (int i = 0; i < 9; ++i) all += (i ? " " : "") + longLine;
         return all;
       }()},
      {"a short box stays as it was", "Block Has Been Changed", "Save Block?", "Block Has Been Changed", "Save Block?"},
      // A box of the most text rows it holds fills the 25 rows of the screen, borders included;
      // a text of more lines shows its first ones.
      {"as many lines as a box holds", "Many Lines", numberedLines(19, "\r\n"), "Many Lines", numberedLines(19, " ")},
      {"more lines than a box holds", "Many Lines", numberedLines(30, "\r\n"), "Many Lines", numberedLines(19, " ")},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    ShownBox box;
    const std::string titleEnd = c.shownTitle.substr(c.shownTitle.size() - 5);
    h.display.onIdle = [&] {
      box = readBox(h.display, titleEnd);
      h.display.key(key::Enter, 0, 13);
      h.display.onIdle = nullptr;
    };
    EXPECT_EQ(h.app.messageBox(c.message, mb::OkOnly, c.title), mb::Ok);
    ASSERT_GE(box.top, 0) << "the title's end is on the screen";
    EXPECT_EQ(box.title, c.shownTitle);
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, kScreenCols - 1);
    EXPECT_GT(box.right, box.left);
    EXPECT_GT(box.bottom, box.top) << "the bottom border is on the screen";
    ASSERT_FALSE(box.lines.empty());
    EXPECT_EQ(box.lines.back(), ">   OK   <") << "the button row, with the focus";
    box.lines.pop_back();
    EXPECT_EQ(joinedWords(box.lines), c.shownText);
  }
}

TEST(InputBox, ALongTitleKeepsItsEndInsideTheBox) {
  Harness h;
  ShownBox box;
  h.display.onIdle = [&] {
    box = readBox(h.display, "Size!");
    h.display.key(key::Enter, 0, 13);
    h.display.onIdle = nullptr;
  };
  // The 71 characters would fit across the screen, but the input box leaves less room. The shown
  // title has 57, and keeping "SOME\" as well would make 62.
  const std::string title = "C:\\HOME\\BUILDER\\SOME\\DEEP\\FOLDER\\OF\\DATA\\FILES\\LARGE-FILE.BIN New Size!";
  // Enter without any typing returns the default text.
  EXPECT_EQ(h.app.inputBox("New size of the file?", title, "10"), "10");
  ASSERT_GE(box.top, 0);
  EXPECT_EQ(box.title, "C:\\...\\DEEP\\FOLDER\\OF\\DATA\\FILES\\LARGE-FILE.BIN New Size!");
  EXPECT_GE(box.left, 0);
  EXPECT_LE(box.right, kScreenCols - 1);
  ASSERT_FALSE(box.lines.empty());
  EXPECT_EQ(box.lines.front(), "New size of the file?");
}

TEST(Label, KeepEndShowsTheEndOfADeepPathAndShortPathsAsTheyAre) {
  Harness h;
  struct PathForm : Form {
    explicit PathForm(Application& app) : Form(app, "frmPath", FormKind::TopLevel, {0, 0, 5, 40}, "Path") {
      // Without this the '&' of "R&D" would be taken as a mnemonic mark and not be shown.
      lblPath.setUseMnemonic(false);
      lblPath.setKeepEnd(true);
    }
    Label lblPath{*this, "lblPath", "", {1, 2, 1, 33}, 0};
    // Stands directly under the path label, so a path that ran on to a second row would disturb
    // its text.
    Label lblBelow{*this, "lblBelow", "below", {2, 2, 1, 33}, 1};
  } form(h.app);
  form.load();
  form.show();
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\A\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD", "C:\\...\\CCCCCCCCCC\\DDDDDDDDDD"},
      {"C:\\TMP\\R&D", "C:\\TMP\\R&D"},
      {"C:\\", "C:\\"},
  };
  for (const auto& [path, shown] : cases) {
    form.lblPath.setCaption(path);
    h.app.refresh();
    // The form's border shifts its contents by one, so the label at row 1, column 2 is read at row
    // 2, column 3.
    EXPECT_EQ(trimmed(h.display.plainRow(2).substr(3, 33)), shown);
    EXPECT_EQ(trimmed(h.display.plainRow(3).substr(3, 33)), "below") << "the label keeps to its one row";
    EXPECT_EQ(form.lblPath.caption(), path) << "the caption holds the whole path";
  }
}

}  // namespace
}  // namespace forms
