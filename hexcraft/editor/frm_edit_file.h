// frmEditFile: the hex editor. It asks for a file with the file-open dialog while it loads and
// edits it in place one page of 240 bytes at a time: the page as hexadecimal digits in pctHex and
// as characters in lblWholePage, navigation by the page buttons, the keys and the mouse, and
// typed bytes in HEX or ASCII entry mode. Typed bytes change the page in memory only; SaveBlock
// writes the page back (never past the end of the file), and every operation that replaces the
// page asks "Save Block?" first.
//
// Save As, Change Size and Text Search come in through cmdSaveAsClick, cmdChangeSizeClick and
// cmdTextSearchClick (frm_edit_file_commands.cpp); they work on `state` and call ShowPage,
// SaveBlock, AskSaveBlock, DrawCursor and ShowStatus.
#pragma once

#include <string>
#include <string_view>

#include "button.h"
#include "editor_state.h"
#include "form.h"
#include "frame.h"
#include "label.h"
#include "option_button.h"
#include "picture_box.h"
#include "tool_forms.h"

namespace hexcraft {

class FrmEditFile final : public forms::Form {
 public:
  explicit FrmEditFile(const ShellForms& shell);

  static constexpr std::string_view kCaption = "Edit File";
  static constexpr std::string_view kDialogTitle = "Open File";
  static constexpr std::string_view kSaveQuestion = "Save Block?";
  static constexpr std::string_view kSaveTitle = "Block Has Been Changed";

  forms::Label lblFileName{*this, "lblFileName", "File Name:", {0, 0, 1, 10}, 2};
  forms::Label lblName{*this, "lblName", "", {0, 11, 1, 39}, 6};
  forms::Button cmdSave{*this, "cmdSave", "&Save", {0, 51, 3, 12}, 0};
  forms::Button cmdExit{*this, "cmdExit", "E&xit", {0, 64, 3, 12}, 1};
  forms::Label lblFileDate{*this, "lblFileDate", "File Date:", {1, 0, 1, 10}, 3};
  forms::Label lblDate{*this, "lblDate", "", {1, 11, 1, 10}, 7};
  forms::Button cmdChangeSize{*this, "cmdChangeSize", "&Change Size", {1, 25, 1, 13}, 17};
  forms::Label lblEntryMode{*this, "lblEntryMode", "&Entry Mode:", {1, 39, 1, 12}, 20};
  forms::Label lblFileTime{*this, "lblFileTime", "File Time:", {2, 0, 1, 10}, 4};
  forms::Label lblTime{*this, "lblTime", "", {2, 11, 1, 8}, 8};
  forms::Button cmdTextSearch{*this, "cmdTextSearch", "&Text Search", {2, 25, 1, 13}, 18};
  forms::OptionButton optHEX{*this, "optHEX", "&HEX", {2, 39, 1, 10}, 21};
  forms::Label lblFileSize{*this, "lblFileSize", "File Size:", {3, 0, 1, 10}, 15};
  // The size and the page start get 14 cells (two more than the 12 of old, taken from the free
  // cell before cmdSaveAs and from the option buttons' blank tail), so that sizes of 10 GiB and
  // more show whole.
  forms::Label lblSize{*this, "lblSize", "", {3, 11, 1, 14}, 16};
  forms::Button cmdSaveAs{*this, "cmdSaveAs", "Sa&ve As..", {3, 25, 1, 13}, 19};
  forms::OptionButton optASCII{*this, "optASCII", "&ASCII", {3, 39, 1, 10}, 22};
  forms::Label lblFirstByte{*this, "lblFirstByte", " First Byte:", {3, 49, 1, 13}, 5};
  forms::Label lblByte{*this, "lblByte", "", {3, 62, 1, 14}, 9};
  forms::PictureBox pctHex{*this, "pctHex", {4, 0, 17, 51}, 23};
  forms::Frame fraCharacterBox{*this, "fraCharacterBox", "", {4, 52, 17, 18}, 13};
  forms::Label lblWholePage{fraCharacterBox, "lblWholePage", "", {0, 0, 15, 16}, 14};
  forms::Button cmdUp{*this, "cmdUp", "&Up", {5, 70, 3, 6}, 10};
  forms::Button cmdJump{*this, "cmdJump", "&Jump", {11, 70, 3, 6}, 11};
  forms::Button cmdDown{*this, "cmdDown", "&Down", {17, 70, 3, 6}, 12};

  // The module state (kept for the whole run).
  EditorState state;

  // Opens `path` for editing and shows its first page; a file that may be read but not written
  // opens for viewing (its saves fail with 70). Throws platform::RunError when the file cannot
  // be opened.
  void OpenEditor(const std::string& path);
  // Fills the file labels (name, date, time, size) for `path`, as the window shows them once it
  // has opened a file, or saved one under a new name. Throws platform::RunError when the file's
  // stamp or size cannot be read.
  void showFileLabels(const std::string& path);
  // Reads the page at state.pageStart and redraws everything that depends on it; leaves the
  // print position below the last row and draws no cursor markers. The name is followed first
  // (followName: another program may have replaced the file; a name that leads to no file, or
  // to one that cannot be opened, leaves the file held) and the file's length read, so the page and lblSize follow a file that another
  // program replaced or made shorter or longer.
  // A read that fails is reported in a box; the page then shows no bytes and none of it is ever
  // written back.
  void ShowPage();
  // Writes the typed bytes of the page back at state.pageStart, into the file the name leads to
  // now (another program may have replaced the file: the new one is opened and written, and the
  // page shows it afterwards), only those that lie in the file as long as it is now (another
  // program may have made it shorter or longer since the page was read; the page and the labels
  // then follow the new length). A write that fails, a file opened for reading only (70) or a
  // name that leads to no file (53) is reported in a box and gives false: the page, its changes
  // and blockChanged stay.
  bool SaveBlock();
  // Asks "Save Block?" when the page has changed: false when the user cancelled or the save
  // failed, so the caller does not go on.
  bool AskSaveBlock();
  // The cursor markers "<" and ">" around the cursor byte; DrawCursor leaves the print position
  // on the byte's first digit.
  void DrawCursor();
  void EraseCursor();
  // Shows the cursor byte's new character in the character box.
  void showChangedByte();
  // Places, fills and shows the status window (frmExtra, loaded by the caller).
  void ShowStatus(std::string_view text, int lines);
  // HEX entry mode (optHEX selected), else ASCII.
  bool hexMode() const { return optHEX.value(); }

  // Navigation as the page buttons and the keys do it.
  bool pageUp();
  bool pageDown();

 private:
  void formLoad();
  void formUnload(bool& cancel);
  void cmdExitClick();
  void cmdSaveClick();
  void cmdUpClick();
  void cmdDownClick();
  void cmdJumpClick();
  // Save As, Change Size and Text Search (frm_edit_file_commands.cpp).
  void cmdSaveAsClick();
  void cmdChangeSizeClick();
  void cmdTextSearchClick();
  void pctHexGotFocus();
  void pctHexLostFocus();
  void pctHexClick();
  void lblWholePageClick();
  // The key handler of every control of the window (navigation keys) and the byte entry.
  void pageWheel(int lines);
  void editorKeyDown(int& keyCode, int shift);
  // The navigation keys' steps: End and Home (false when "Save Block?" stopped them), and the
  // cursor moved one cell by an arrow key, onto the page before or after at its edge.
  bool toLastPage();
  bool toFirstPage();
  void cursorLeft();
  void cursorUp();
  void cursorRight();
  void cursorDown();
  void editorKeyPress(int& charCode);
  void advanceCursor();
  void setCursorByte(uint8_t value);

  forms::Form* mainMenu_;
  forms::Form* extra_;
  bool opened_ = false;  // the load got past the dialog
  // The last mouse positions over the hex view and the character box, in cells.
  float hexMouseX_ = 0, hexMouseY_ = 0;
  float pageMouseX_ = 0, pageMouseY_ = 0;
};

}  // namespace hexcraft
