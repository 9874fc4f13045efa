// A small program for the terminal tests: it drives the ncurses display adapter directly.
//
// It prints a line on the plain text screen, then shows a screen with code page 437 box drawing,
// colour cells, a button whose "B" is underlined like an access key, and markers in the corners, and lists the input events it receives,
// newest first, on rows 3-10 ("#3 key 38 shift 0 char 0"). Keys:
//   q  end normally (prints a line on the plain text screen afterwards)
//   f  toggle the button's colour (a focus-like change of 24 cells)
//   u  toggle the underline of the button's "B" (a change of that one mark alone)
//   c  toggle the cursor
//   W  hide and show the forms screen (a full redraw)
//   Z  hide the forms screen, print a line, show it again
//   E  a fatal error: hide the forms screen, print a line and exit with status 3
//   X  exit with status 4 with the forms screen still shown
//   S  crash with SIGSEGV; A  abort
// With --quiet it lists no events, so that a key changes nothing but what it is for.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <variant>

#include "forms/ncurses_display.h"

namespace {

using forms::Cell;
using forms::ScreenImage;

void put(ScreenImage& image, int row, int col, const std::string& text, uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < forms::kScreenCols; ++i) {
    image.at(row, col + static_cast<int>(i)) = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

std::string describe(const forms::InputEvent& event) {
  if (const auto* k = std::get_if<forms::KeyInput>(&event)) {
    return "key " + std::to_string(k->keyCode) + " shift " + std::to_string(k->shift) + " char " +
           std::to_string(k->charCode);
  }
  if (const auto* m = std::get_if<forms::MouseInput>(&event)) {
    static const char* const names[] = {"press", "release", "move", "wheelup", "wheeldown"};
    return std::string("mouse ") + names[static_cast<int>(m->action)] + " button " + std::to_string(m->button) +
           " at " + std::to_string(m->row) + "," + std::to_string(m->col) + " shift " + std::to_string(m->shift);
  }
  const auto& r = std::get<forms::ResizeInput>(event);
  return "resize " + std::to_string(r.rows) + "x" + std::to_string(r.cols);
}

constexpr int kButtonRow = 16, kButtonCol = 10, kButtonWidth = 24;

ScreenImage compose(const std::deque<std::string>& history, int count, bool focused, bool cursor, bool underline) {
  ScreenImage image;
  for (auto& cell : image.cells) cell = Cell{' ', 0x17};
  put(image, 0, 0, "TL", 0x1E);
  put(image, 0, 30, "Display probe", 0x1F);
  put(image, 24, 78, "BR", 0x1E);
  put(image, 2, 0, "Events: " + std::to_string(count), 0x17);
  int row = 3;
  for (const auto& line : history) put(image, row++, 0, line, 0x17);
  // A double-line box.
  const int top = 11, left = 50, width = 20;
  for (int c = left + 1; c < left + width - 1; ++c) {
    image.at(top, c) = Cell{0xCD, 0x1F};
    image.at(top + 2, c) = Cell{0xCD, 0x1F};
  }
  image.at(top, left) = Cell{0xC9, 0x1F};
  image.at(top, left + width - 1) = Cell{0xBB, 0x1F};
  image.at(top + 1, left) = Cell{0xBA, 0x1F};
  image.at(top + 1, left + width - 1) = Cell{0xBA, 0x1F};
  image.at(top + 2, left) = Cell{0xC8, 0x1F};
  image.at(top + 2, left + width - 1) = Cell{0xBC, 0x1F};
  put(image, top + 1, left + 2, "Box \x82\xB1", 0x1F);
  // One cell of every background colour, with a bright white "0"-"F" on it.
  for (int i = 0; i < 16; ++i) {
    image.at(14, i) = Cell{static_cast<uint8_t>("0123456789ABCDEF"[i]), static_cast<uint8_t>(i << 4 | 0x0F)};
  }
  const std::string caption = "Button";
  std::string face(kButtonWidth, ' ');
  face.replace((kButtonWidth - caption.size()) / 2, caption.size(), caption);
  put(image, kButtonRow, kButtonCol, face, focused ? 0x1F : 0x70);
  image.at(kButtonRow, kButtonCol + static_cast<int>((kButtonWidth - caption.size()) / 2)).underline = underline;
  image.cursorRow = 20;
  image.cursorCol = 5;
  image.cursorVisible = cursor;
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quiet = argc > 1 && std::string(argv[1]) == "--quiet";
  std::printf("probe: before forms\n");
  std::fflush(stdout);
  int status = 0;
  {
    forms::NcursesDisplay display;
    std::deque<std::string> history;
    int count = 0;
    bool focused = false;
    bool cursor = true;
    bool underline = true;
    bool running = true;
    while (running) {
      display.present(compose(history, count, focused, cursor, underline));
      const auto event = display.waitInput(std::chrono::milliseconds(1000));
      if (!event) continue;
      if (!quiet) {
        ++count;
        history.push_front("#" + std::to_string(count) + " " + describe(*event));
        if (history.size() > 8) history.pop_back();
      }
      const auto* k = std::get_if<forms::KeyInput>(&*event);
      if (k == nullptr) continue;
      switch (k->charCode) {
        case 'q': running = false; break;
        case 'f': focused = !focused; break;
        case 'c': cursor = !cursor; break;
        case 'u': underline = !underline; break;
        case 'W':
          display.suspend();
          display.resume();
          break;
        case 'Z':
          display.suspend();
          std::printf("probe: shell\n");
          display.resume();
          break;
        case 'E':
          display.suspend();
          std::printf("\nprobe: fatal error\n");
          std::exit(3);
        case 'X': std::exit(4);
        case 'S': ::raise(SIGSEGV); break;
        case 'A': std::abort();
        default: break;
      }
    }
  }
  std::printf("probe: after forms\n");
  return status;
}
