// A display without a terminal, for tests: input is queued by the test, and the last screen
// presented is kept and can be read back as text rows and colours.
//
// waitInput never sleeps. When the queue is empty it first calls `onIdle` (where a test can
// queue the answer to a box that has just opened), and a modal loop that keeps finding nothing
// to do ends with an exception after many empty polls in a row, so a test that forgot an answer
// fails instead of hanging.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "display.h"

namespace forms {

class HeadlessDisplay final : public Display {
 public:
  // Thrown when input keeps running out (see above).
  struct InputExhausted : std::runtime_error {
    InputExhausted() : std::runtime_error("headless display: no more input queued") {}
  };

  // Queues a key: virtual key code, shift bits, the character it types (0: none).
  void key(int keyCode, int shift = 0, int charCode = 0);
  // Queues a typed character as a key press (letters and digits with their key codes).
  void type(std::string_view cp437Text);
  void mouse(MouseAction action, int row, int col, int button = 1, int shift = 0);
  // Press and release at one cell.
  void click(int row, int col, int button = 1);
  void push(InputEvent e) { queue_.push_back(std::move(e)); }
  std::size_t pending() const { return queue_.size(); }

  std::function<void()> onIdle;
  // Empty polls in a row after which waitInput throws InputExhausted (0: never).
  int exhaustedAfter = 200;

  // The last presented screen.
  const ScreenImage& image() const { return image_; }
  // Row r as code page 437 text (80 characters).
  std::string row(int r) const;
  // Row r with the line-drawing characters as ASCII (corners "+", lines "-", "=", "|") and the
  // focus marks as ">" and "<", for readable comparisons.
  std::string plainRow(int r) const;
  // All 25 rows.
  std::vector<std::string> rows() const;
  // Row r's foreground (or background) colours, one hex digit per cell ("0"-"F").
  std::string foreRow(int r) const;
  std::string backRow(int r) const;
  // Row r's underlined cells as "_", the others as blanks.
  std::string underlineRow(int r) const;
  // Row r's cells of data (see Cell) as "d", the others as blanks.
  std::string dataRow(int r) const;
  // Where a text first stands on the screen; {-1, -1} when nowhere.
  std::pair<int, int> find(std::string_view text) const;
  int presentCount() const { return presents_; }
  int suspendCount() const { return suspends_; }

  void present(const ScreenImage& image) override;
  std::optional<InputEvent> waitInput(std::chrono::milliseconds timeout) override;
  void suspend() override;
  void resume() override;
  bool suspended() const override { return suspended_; }

 private:
  std::deque<InputEvent> queue_;
  ScreenImage image_;
  int presents_ = 0;
  int suspends_ = 0;
  int emptyPolls_ = 0;
  bool suspended_ = false;
};

}  // namespace forms
