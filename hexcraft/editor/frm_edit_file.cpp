#include "frm_edit_file.h"

#include <algorithm>
#include <cerrno>
#include <span>

#include "application.h"
#include "basic_text.h"
#include "failure_policies.h"
#include "file_open.h"
#include "file_ops.h"
#include "kestrun.h"
#include "page_view.h"
#include "program_texts.h"
#include "stamp_fields.h"

namespace hexcraft {

namespace {

// The frame, the main menu and this form.
constexpr int kFormsWithOneTool = 3;
constexpr int kLastRow = EditorState::kRows - 1;
constexpr int kLastCol = EditorState::kCols - 1;
// Mouse pointers of the page buttons: an arrow up (Up), 12 (Down) and a double arrow (Jump).
constexpr int kPointerUp = 10;
constexpr int kPointerDown = 12;
constexpr int kPointerUpDown = 7;

int hexDigitValue(int upper) {
  if (upper >= '0' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

}  // namespace

FrmEditFile::FrmEditFile(const ShellForms& shell)
    : Form(shell.app, "frmEditFile", forms::FormKind::Child, {0, 0, 23, 78}),
      mainMenu_(&shell.mainMenu),
      extra_(&shell.extra) {
  // A path or a page may hold "&"; it shows as it stands.
  lblName.setUseMnemonic(false);
  lblName.setKeepEnd(true);  // a deep path shows the file's name
  lblWholePage.setUseMnemonic(false);
  lblWholePage.setShowsData(true);  // binary bytes show as "." where the terminal has no glyph
  pctHex.setBorderStyle(1);
  cmdUp.setMousePointer(kPointerUp);
  cmdDown.setMousePointer(kPointerDown);
  cmdJump.setMousePointer(kPointerUpDown);

  onLoad = [this] { formLoad(); };
  onUnload = [this](bool& cancel) { formUnload(cancel); };
  cmdExit.onClick = [this] { cmdExitClick(); };
  cmdSave.onClick = [this] { cmdSaveClick(); };
  cmdSaveAs.onClick = [this] { cmdSaveAsClick(); };
  cmdChangeSize.onClick = [this] { cmdChangeSizeClick(); };
  cmdTextSearch.onClick = [this] { cmdTextSearchClick(); };
  cmdUp.onClick = [this] { cmdUpClick(); };
  cmdDown.onClick = [this] { cmdDownClick(); };
  cmdJump.onClick = [this] { cmdJumpClick(); };
  optHEX.onClick = [this] { pctHex.setFocus(); };
  optASCII.onClick = [this] { pctHex.setFocus(); };
  pctHex.onGotFocus = [this] { pctHexGotFocus(); };
  pctHex.onLostFocus = [this] { pctHexLostFocus(); };
  pctHex.onClick = [this] { pctHexClick(); };
  pctHex.onMouseMove = [this](int, int, float x, float y) {
    hexMouseX_ = x;
    hexMouseY_ = y;
  };
  lblWholePage.onClick = [this] { lblWholePageClick(); };
  // The wheel over either view pages as Page Up and Page Down do, asking "Save Block?" the same.
  pctHex.onWheel = [this](int lines) { pageWheel(lines); };
  lblWholePage.onWheel = [this](int lines) { pageWheel(lines); };
  lblWholePage.onMouseMove = [this](int, int, float x, float y) {
    pageMouseX_ = x;
    pageMouseY_ = y;
  };

  // Whichever control has the focus, the navigation keys and typed characters act on the page.
  onKeyDown = [this](int& code, int shift) { editorKeyDown(code, shift); };
  onKeyPress = [this](int& ch) { editorKeyPress(ch); };
  // In ASCII mode every character types a byte; in HEX mode a character that a terminal sends for
  // Alt+letter is that Alt key (Alt+A must not mark the page changed).
  expectsTyping = [this] { return !hexMode(); };
  for (forms::Control* c :
       std::initializer_list<forms::Control*>{&pctHex, &optHEX, &optASCII, &cmdSave, &cmdExit, &cmdChangeSize,
                                              &cmdTextSearch, &cmdSaveAs, &cmdUp, &cmdJump, &cmdDown}) {
    c->onKeyDown = [this](int& code, int shift) { editorKeyDown(code, shift); };
    c->onKeyPress = [this](int& ch) { editorKeyPress(ch); };
  }
}

// ---- Opening and closing.

// A file that cannot be opened (read-only, a directory, gone since the dialog listed it) is
// reported, and the window goes as after a cancelled dialog; the program keeps running.
void FrmEditFile::formLoad() {
  std::string fileName;
  std::string directory;
  bool cancelled = true;
  forms::failFatal([&] { FileOpen(app(), fileName, directory, "*.*", std::string(kDialogTitle), 0, 7, cancelled); });
  opened_ = !cancelled;
  if (cancelled) {
    unload();
    return;
  }
  setCaption(std::string(kCaption));
  show();
  mainMenu_->setWindowState(forms::WindowState::Minimized);

  std::string path = directory;
  if (path.empty() || path.back() != '\\') path += '\\';
  path = platform::upperCase(path + fileName);

  const bool ready = forms::reportOnError(app(), kErrorBoxTitle, [&] {
    showFileLabels(path);

    // Selecting HEX counts as its click, which gives the focus to the hex view.
    optHEX.setValue(true);
    OpenEditor(path);
  });
  if (!ready) {
    // Nothing was typed, so closing asks nothing; it restores the main menu and closes the file
    // if it got open.
    unload();
    return;
  }
  // The first page is drawn over the markers; show the cursor again so that typing starts at once.
  DrawCursor();
}

void FrmEditFile::showFileLabels(const std::string& path) {
  lblName.setCaption(path);
  FileStamp stamp;
  kestrun::GetFileDate(path, stamp.month, stamp.day, stamp.year);
  lblDate.setCaption(dateText(stamp));
  kestrun::GetFileTime(path, stamp.hour, stamp.minute, stamp.second);
  lblTime.setCaption(timeText(stamp));
  lblSize.setCaption(labelNumber(kestrun::GetFileSize(path)));
}

void FrmEditFile::OpenEditor(const std::string& path) {
  state.editPath = path;
  state.displayTable = buildDisplayTable();
  state.editFile = platform::openForEditing(path);
  state.fileSize = state.editFile.length();
  state.pageStart = 1;
  ShowPage();
}

void FrmEditFile::formUnload(bool& cancel) {
  if (!opened_) return;  // the dialog was cancelled: nothing was opened or minimised
  if (!AskSaveBlock()) {
    cancel = true;
    return;
  }
  if (app().formCount() <= kFormsWithOneTool) mainMenu_->setWindowState(forms::WindowState::Normal);
  forms::skipOnError([&] { state.editFile.close(); });
  state.editFile = platform::BinaryFile();
  state.blockChanged = false;
  opened_ = false;
}

void FrmEditFile::cmdExitClick() { unload(); }

void FrmEditFile::cmdSaveClick() { SaveBlock(); }

// ---- The page.

void FrmEditFile::ShowPage() {
  std::span<uint8_t> page(state.pageBytes);
  state.pageTyped.reset();
  std::size_t got = 0;
  std::string failure;
  const auto failed = forms::caughtHere([&] {
    // The page comes from the file the name leads to now; when it leads to none, or to one that
    // cannot be opened, from the file held, whose data is still there to be seen and saved
    // under another name (a save reports why it cannot follow the name).
    forms::skipOnError([&] { platform::followName(state.editFile); });
    const int64_t length = state.editFile.length();
    if (length != state.fileSize) {
      state.fileSize = length;
      lblSize.setCaption(labelNumber(length));
    }
    got = state.editFile.readAt(state.pageStart, page);
  });
  state.pageHeld = got;
  if (failed) {
    // How much of the page came in before the error is not known: the page holds nothing.
    got = 0;
    state.pageHeld = 0;
    failure = forms::errorBoxText(*failed);
  }
  // Past the end of the file the buffer holds no file data; keep it free of the previous page.
  std::fill(page.begin() + static_cast<std::ptrdiff_t>(got), page.end(), uint8_t{0});

  // Bytes the page does not hold show as blanks, as past the end of the file.
  const int64_t shownEnd = state.pageDataEnd();
  pctHex.setPrintPosition(0, 0);
  for (int row = 0; row < EditorState::kRows; ++row) {
    pctHex.print(hexRowText(page, state.pageStart, shownEnd, row));
    pctHex.endLine();
  }
  lblWholePage.setCaption(characterBoxText(page, state.pageStart, shownEnd, state.displayTable));
  lblByte.setCaption(labelNumber(state.pageStart));

  const PageButtons buttons = pageButtons(state.pageStart, state.fileSize);
  cmdUp.setEnabled(buttons.up);
  cmdDown.setEnabled(buttons.down);
  cmdJump.setEnabled(buttons.jump);
  cmdJump.setMousePointer(buttons.jumpPointer);
  pctHex.refresh();
  if (!failure.empty()) app().messageBox(failure, forms::mb::OkOnly, kErrorBoxTitle);
}

bool FrmEditFile::SaveBlock() {
  int64_t length = state.fileSize;
  bool followed = false;
  if (!forms::reportOnError(app(), kErrorBoxTitle, [&] {
        // The bytes go to the file the name leads to now: its user may have replaced the file. A
        // name that leads to no file, or to one that is not followed, keeps the page, for Save As.
        const platform::NameLeads leads = platform::followName(state.editFile);
        platform::requireFollowed(leads);
        followed = leads == platform::NameLeads::toAnotherFile;
        if (state.editFile.readOnly()) throw platform::RunError(platform::kPermissionDenied);
        // Only typed bytes are written, and only those that the page holds and that lie inside the
        // file as it is now: the others may have been changed in the file by another program.
        length = state.editFile.length();
        const int64_t end = std::min(length, state.pageDataEnd());
        const std::size_t inFile = pageBytesInFile(end, state.pageStart, EditorState::kPageSize);
        const std::span<const uint8_t> page(state.pageBytes);
        const std::vector<ByteRun> runs = typedRuns(state.pageTyped, inFile);
        for (const ByteRun& run : runs)
          state.editFile.writeAt(state.pageStart + static_cast<int64_t>(run.offset),
                                 page.subspan(run.offset, run.length));
        // Saved means on the disk: a power cut after the save leaves the bytes there.
        if (!runs.empty()) state.editFile.flush();
      }))
    return false;
  state.blockChanged = false;
  state.pageTyped.reset();
  if (followed || length != state.fileSize) {
    // Another file, or one of another length: show it as it is now.
    ShowPage();
    DrawCursor();
  }
  return true;
}

bool FrmEditFile::AskSaveBlock() {
  if (!state.blockChanged) return true;
  const int answer = app().messageBox(kSaveQuestion, forms::mb::YesNoCancel + forms::mb::DefaultButton3, kSaveTitle);
  if (answer == forms::mb::Yes) {
    // A save that failed keeps the page changed; whatever asked does not go on.
    if (!SaveBlock()) return false;
    state.blockChanged = false;
    return true;
  }
  return answer == forms::mb::No;
}

void FrmEditFile::DrawCursor() {
  pctHex.setPrintPosition(3 * state.cursorCol, state.cursorRow);
  pctHex.print("<");
  pctHex.setPrintPosition(3 * state.cursorCol + 3, state.cursorRow);
  pctHex.print(">");
  pctHex.setPrintPosition(3 * state.cursorCol + 1, state.cursorRow);
}

void FrmEditFile::EraseCursor() {
  pctHex.setPrintPosition(3 * state.cursorCol, state.cursorRow);
  pctHex.print(" ");
  pctHex.setPrintPosition(3 * state.cursorCol + 3, state.cursorRow);
  pctHex.print(" ");
}

void FrmEditFile::showChangedByte() {
  std::string shown(1, static_cast<char>(state.pageBytes[static_cast<std::size_t>(state.cursorIndex())]));
  kestrun::TranslateText(shown, state.displayTable);
  std::string box = lblWholePage.caption();
  const auto at = static_cast<std::size_t>((EditorState::kCols + 2) * state.cursorRow + state.cursorCol);
  if (at < box.size()) box[at] = shown[0];
  lblWholePage.setCaption(std::move(box));
}

void FrmEditFile::ShowStatus(std::string_view text, int lines) {
  forms::Form& status = *extra_;
  const int length = static_cast<int>(text.size());
  forms::skipOnError([&] { status.hide(); });
  forms::skipOnError([&] { status.cls(); });
  forms::skipOnError([&] { status.setRect({12 - lines / 2, 40 - length / 2, lines + 2, length + 2}); });
  forms::skipOnError([&] {
    status.setPrintPosition(0, 0);
    status.print(text);
    status.endLine();
  });
  forms::skipOnError([&] { status.show(); });
}

// ---- Focus of the hex view.

void FrmEditFile::pctHexGotFocus() {
  DrawCursor();
  pctHex.setBorderStyle(2);
}

void FrmEditFile::pctHexLostFocus() {
  DrawCursor();
  pctHex.setBorderStyle(1);
}

// ---- Navigation.

bool FrmEditFile::pageUp() {
  if (!AskSaveBlock()) return false;
  state.pageStart = std::max<int64_t>(1, state.pageStart - EditorState::kPageSize);
  state.blockChanged = false;
  ShowPage();
  return true;
}

bool FrmEditFile::pageDown() {
  if (!AskSaveBlock()) return false;
  state.pageStart += EditorState::kPageSize;
  state.blockChanged = false;
  if (!state.cursorValid()) state.cursorRow = state.cursorCol = 0;
  ShowPage();
  return true;
}

// A page button keeps the focus after its click; the markers are drawn again so that typing
// goes on at the cursor byte.
void FrmEditFile::cmdUpClick() {
  if (pageUp()) DrawCursor();
}

void FrmEditFile::cmdDownClick() {
  if (pageDown()) DrawCursor();
}

void FrmEditFile::cmdJumpClick() {
  if (!AskSaveBlock()) return;
  const std::string answer = app().inputBox("Jump To Where (up to " + std::to_string(state.fileSize) + ")?", "Jump",
                                            std::to_string(state.pageStart));
  if (const int64_t target = jumpTarget(answer, state.fileSize); target > 0) {
    state.pageStart = target;
    if (!state.cursorValid()) state.cursorRow = state.cursorCol = 0;
  }
  state.blockChanged = false;
  ShowPage();
  DrawCursor();
}

void FrmEditFile::pageWheel(int lines) {
  int code = lines < 0 ? forms::key::PageUp : forms::key::PageDown;
  editorKeyDown(code, 0);
}

void FrmEditFile::editorKeyDown(int& keyCode, int shift) {
  if (shift != 0 || keyCode < forms::key::PageUp || keyCode > forms::key::Down) return;
  switch (keyCode) {
    case forms::key::PageUp:
      if (cmdUp.enabled()) pageUp();
      break;
    case forms::key::PageDown:
      if (cmdDown.enabled()) pageDown();
      break;
    case forms::key::End:
      if (!toLastPage()) return;
      break;
    case forms::key::Home:
      if (!toFirstPage()) return;
      break;
    case forms::key::Left:
      EraseCursor();
      cursorLeft();
      break;
    case forms::key::Up:
      EraseCursor();
      cursorUp();
      break;
    case forms::key::Right:
      EraseCursor();
      cursorRight();
      break;
    case forms::key::Down:
      EraseCursor();
      cursorDown();
      break;
    default: break;
  }
  DrawCursor();
}

bool FrmEditFile::toLastPage() {
  EditorState& s = state;
  if (s.fileSize <= EditorState::kPageSize) return true;
  if (!AskSaveBlock()) return false;
  s.blockChanged = false;
  s.pageStart = s.fileSize - (EditorState::kPageSize - 1);
  ShowPage();
  s.cursorRow = kLastRow;
  s.cursorCol = kLastCol;
  return true;
}

bool FrmEditFile::toFirstPage() {
  EditorState& s = state;
  if (!AskSaveBlock()) return false;
  s.blockChanged = false;
  s.pageStart = 1;
  s.cursorRow = s.cursorCol = 0;
  ShowPage();
  return true;
}

void FrmEditFile::cursorLeft() {
  EditorState& s = state;
  if (--s.cursorCol >= 0) return;
  s.cursorCol = kLastCol;
  if (--s.cursorRow >= 0) return;
  if (s.pageStart > 1) {
    pageUp();
    s.cursorRow = kLastRow;
    s.cursorCol = kLastCol;
  } else {
    s.cursorRow = s.cursorCol = 0;
  }
}

void FrmEditFile::cursorUp() {
  EditorState& s = state;
  if (--s.cursorRow >= 0) return;
  if (s.pageStart > 1) {
    pageUp();
    s.cursorRow = kLastRow;
  } else {
    s.cursorRow = 0;
  }
}

void FrmEditFile::cursorRight() {
  EditorState& s = state;
  if (s.cursorPosition() >= s.fileSize) return;
  if (++s.cursorCol < EditorState::kCols) return;
  s.cursorCol = 0;
  if (++s.cursorRow < EditorState::kRows) return;
  if (s.pageStart < s.fileSize) pageDown();
  s.cursorRow = 0;
}

void FrmEditFile::cursorDown() {
  EditorState& s = state;
  if (s.cursorPosition() >= s.fileSize - (EditorState::kCols - 1)) return;
  if (++s.cursorRow < EditorState::kRows) return;
  s.cursorRow = kLastRow;
  if (s.pageStart < s.fileSize) pageDown();
  s.cursorRow = 0;
}

void FrmEditFile::pctHexClick() {
  EraseCursor();
  const int oldRow = state.cursorRow, oldCol = state.cursorCol;
  const int col = std::min(static_cast<int>(platform::roundHalfEven(hexMouseX_)) / 3, kLastCol);
  const int row = static_cast<int>(hexMouseY_);
  if (col >= 0 && row >= 0 && row <= kLastRow && state.cellValid(row, col)) {
    state.cursorRow = row;
    state.cursorCol = col;
  } else {
    state.cursorRow = oldRow;
    state.cursorCol = oldCol;
  }
  DrawCursor();
}

void FrmEditFile::lblWholePageClick() {
  EraseCursor();
  const int col = static_cast<int>(platform::roundHalfEven(pageMouseX_));
  const int row = static_cast<int>(platform::roundHalfEven(pageMouseY_));
  if (col >= 0 && col <= kLastCol && row >= 0 && row <= kLastRow && state.cellValid(row, col)) {
    state.cursorRow = row;
    state.cursorCol = col;
  }
  DrawCursor();
}

// ---- Byte entry.

void FrmEditFile::setCursorByte(uint8_t value) {
  state.pageBytes[static_cast<std::size_t>(state.cursorIndex())] = value;
  state.pageTyped.set(static_cast<std::size_t>(state.cursorIndex()));
  showChangedByte();
}

void FrmEditFile::editorKeyPress(int& charCode) {
  if (charCode < 1 || charCode > 255) return;
  state.blockChanged = true;
  const uint8_t old = state.pageBytes[static_cast<std::size_t>(state.cursorIndex())];
  if (hexMode()) {
    const int upper = charCode >= 'a' && charCode <= 'z' ? charCode - 'a' + 'A' : charCode;
    const int digit = hexDigitValue(upper);
    if (digit < 0) return;
    pctHex.print(std::string(1, static_cast<char>(upper)));
    // The print position tells the half: just after the first digit of a byte, or after the second.
    switch (pctHex.printCol() % 3) {
      case 2: setCursorByte(static_cast<uint8_t>(digit * 16 + old % 16)); break;
      case 0:
        setCursorByte(static_cast<uint8_t>(old / 16 * 16 + digit));
        EraseCursor();
        advanceCursor();
        DrawCursor();
        break;
      default: break;
    }
  } else {
    pctHex.print(hexByte(static_cast<uint8_t>(charCode)));
    pctHex.endLine();
    setCursorByte(static_cast<uint8_t>(charCode));
    EraseCursor();
    advanceCursor();
    DrawCursor();
  }
  pctHex.refresh();
}

void FrmEditFile::advanceCursor() {
  if (state.cursorPosition() >= state.fileSize) return;  // the last byte of the file: the cursor stays
  if (++state.cursorCol == EditorState::kCols) {
    state.cursorCol = 0;
    ++state.cursorRow;
  }
  if (state.cursorRow == EditorState::kRows) {
    state.blockChanged = true;
    state.cursorRow = state.cursorCol = 0;
    pageDown();
  }
}

}  // namespace hexcraft
