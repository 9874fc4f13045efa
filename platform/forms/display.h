// The display adapter: the only thing between the forms toolkit and a terminal.
//
// The toolkit composes the whole 80 x 25 screen into a ScreenImage and hands it to present();
// input arrives as InputEvents from waitInput(). The ncurses adapter is the real terminal; the
// headless adapter serves tests, which feed it events and read back the cells it was given.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

namespace forms {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// One character cell: a code page 437 character and a PC text attribute
// (foreground colour 0-15 in the low nibble, background colour 0-15 in the high nibble), and
// whether the character is underlined (access-key letters are). A terminal that cannot underline
// shows the cell without it. A cell that shows a byte of data (`data`, the hex editor's character
// box) shows "." on a terminal that has no glyph of its own for the character, where other cells
// show a look-alike stand-in (so binary bytes do not read as letters).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool underline = false;
  bool data = false;
  bool operator==(const Cell&) const = default;
};

struct ScreenImage {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorVisible = false;

  Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * kScreenCols + col)]; }
  const Cell& at(int row, int col) const { return cells[static_cast<std::size_t>(row * kScreenCols + col)]; }
  bool operator==(const ScreenImage&) const = default;
};

// Shift-state bits of key and mouse events.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// Key codes: the PC's virtual key codes.
namespace key {
inline constexpr int Backspace = 8, Tab = 9, Enter = 13, Escape = 27, Space = 32;
inline constexpr int PageUp = 33, PageDown = 34, End = 35, Home = 36;
inline constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
inline constexpr int Insert = 45, Delete = 46;
inline constexpr int Digit0 = 48;  // '0'..'9' are 48..57
inline constexpr int A = 65;       // 'A'..'Z' are 65..90
inline constexpr int F1 = 112;     // F1..F12 are 112..123
inline constexpr int F4 = 115, F10 = 121;
}  // namespace key

// A key stroke. keyCode is the virtual key code (0 when the terminal only gave a character);
// charCode is the code page 437 character it types (1-255), 0 when it types none (arrows,
// function keys, Alt or Ctrl combinations).
//
// A terminal that sends Alt+key as the key's character with the eighth bit set (Alt+E as "å")
// gives a character that may be either; metaKeyCode and metaShift are then the Alt key stroke it
// stands for, which the toolkit takes wherever no typed character is expected.
struct KeyInput {
  int keyCode = 0;
  int shift = 0;
  int charCode = 0;
  int metaKeyCode = 0;
  int metaShift = 0;
};

enum class MouseAction { Press, Release, Move, WheelUp, WheelDown };

// A mouse event in screen cells (row 0-24, column 0-79 of the 80 x 25 screen). Button 1 is the
// left button, 2 the right, 3 the middle. Double-clicks are recognised by the toolkit from the
// timing of presses, so the adapter reports every press at once.
struct MouseInput {
  MouseAction action = MouseAction::Press;
  int button = 1;
  int row = 0;
  int col = 0;
  int shift = 0;
};

// The terminal changed size; the adapter redraws on its own, this only informs the toolkit.
struct ResizeInput {
  int rows = kScreenRows;
  int cols = kScreenCols;
};

using InputEvent = std::variant<KeyInput, MouseInput, ResizeInput>;

class Display {
 public:
  virtual ~Display() = default;
  // Shows the screen. An adapter sends only the cells that changed since the last call.
  virtual void present(const ScreenImage& image) = 0;
  // The next input event, waiting at most `timeout` when none is pending.
  virtual std::optional<InputEvent> waitInput(std::chrono::milliseconds timeout) = 0;
  // Hides the forms screen: the terminal shows the plain text screen and takes ordinary output.
  virtual void suspend() = 0;
  // Shows the forms screen again and redraws it whole.
  virtual void resume() = 0;
  virtual bool suspended() const = 0;
};

}  // namespace forms
