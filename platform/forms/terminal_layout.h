// Where the 80 x 25 screen sits in a terminal of any size.
//
// A larger terminal shows the screen centred with blank margins; a smaller one cannot show it and
// shows a request to enlarge the terminal instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/display.h"

namespace forms {

struct ScreenCell {
  int row = 0;
  int col = 0;
  bool operator==(const ScreenCell&) const = default;
};

class TerminalLayout {
 public:
  TerminalLayout(int terminalRows, int terminalCols);

  int terminalRows() const { return rows_; }
  int terminalCols() const { return cols_; }
  // Whether the whole 80 x 25 screen fits.
  bool fits() const { return rows_ >= kScreenRows && cols_ >= kScreenCols; }
  // The terminal row and column of the screen's top-left cell (when it fits).
  int top() const { return (rows_ - kScreenRows) / 2; }
  int left() const { return (cols_ - kScreenCols) / 2; }

  // The screen cell under terminal row `y`, column `x`; nullopt in the margins or when the screen
  // does not fit.
  std::optional<ScreenCell> toScreen(int y, int x) const;
  // Like toScreen, but a position in the margins gives the nearest screen cell.
  std::optional<ScreenCell> toScreenClamped(int y, int x) const;

  // The request shown instead of the screen, broken into lines no wider than the terminal.
  std::vector<std::string> enlargeMessage() const;

  bool operator==(const TerminalLayout&) const = default;

 private:
  int rows_;
  int cols_;
};

}  // namespace forms
