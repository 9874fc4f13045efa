// The display-settings table: integer settings, indexed from 0, that colour the toolkit's
// screen elements. The programs write indices 0 to 16; every value is read at each redraw, so a
// change shows on the next screen.
//
// Index  What it colours (a colour 0-15 of the PC text scheme; c + 8 is the bright form of c)
//   0    the desktop: the frame's work area behind the child forms (background)
//   1    menu bar and drop-down menus: text
//   2    menu bar and drop-down menus: background
//   3    the highlighted menu title or item: text
//   4    the highlighted menu title or item: background
//   5    title bar of the active form (and the frame's title row): text
//   6    title bar of the active form (and the frame's title row): background
//   7    holds no colour; the toolkit does not read it (the programs store 0 there)
//   8    title bar of inactive and minimised forms: text
//   9    title bar of inactive and minimised forms: background
//  10    window borders: line colour (drawn on the form's background)
//  11    buttons: text
//  12    buttons: background
//  13    selected line of a list, selected text of a text box: text
//  14    selected line of a list, selected text of a text box: background
//  15    highlight: the colour of access-key letters and of the focus marks of the focused
//        control; 0 means no highlight: access keys and focus marks take the plain colours of
//        their control
//  16    disabled controls and menu items: text
//
// Settings past 16 may be stored and read back; the toolkit gives them no meaning.
#pragma once

#include <vector>

namespace forms {

namespace setting {
inline constexpr int Desktop = 0;
inline constexpr int MenuText = 1, MenuBack = 2, MenuSelText = 3, MenuSelBack = 4;
inline constexpr int TitleText = 5, TitleBack = 6;
inline constexpr int NoColour = 7;
inline constexpr int InactiveTitleText = 8, InactiveTitleBack = 9;
inline constexpr int Border = 10;
inline constexpr int ButtonText = 11, ButtonBack = 12;
inline constexpr int SelectionText = 13, SelectionBack = 14;
inline constexpr int Highlight = 15;
inline constexpr int DisabledText = 16;
inline constexpr int Count = 17;
}  // namespace setting

class DisplaySettings {
 public:
  DisplaySettings();
  // The value at `index`; 0 for an index never written past the defaults. Throws RunError 5
  // (illegal function call) for a negative index.
  int get(int index) const;
  // Stores `value` at `index` (grows the table when needed). Throws RunError 5 for a negative
  // index.
  void set(int index, int value);
  // The toolkit's own value at `index` before any program changed it.
  static int defaultValue(int index);

  // The colour at a colour index, reduced to 0-15.
  int colour(int index) const { return get(index) & 15; }

 private:
  std::vector<int> values_;
};

}  // namespace forms
