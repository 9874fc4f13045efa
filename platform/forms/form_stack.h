// The loaded forms of an application, back to front, and the stack of modal forms: the order in
// which the forms are drawn, the form that takes the keys, the form whose menus the menu bar
// shows and the form under a screen cell.
//
// The frame is drawn first, then the child forms, then the modeless top-level forms, each kind in
// its order back to front, and the modal forms last, the innermost on top. While a modal form is
// open it takes the keys and the mouse alone. Minimised child forms stand as small title bars
// (icons) along the bottom row of the screen.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace forms {

class Form;

class FormStack {
 public:
  const std::vector<Form*>& forms() const { return forms_; }
  // A form loads on top, goes to the front when activated, and leaves both stacks when it goes.
  void add(Form& form) { forms_.push_back(&form); }
  void raise(Form& form);
  void remove(Form& form);

  // The modal stack: a modal run pushes its form and sets the depth back when it ends.
  std::size_t modalDepth() const { return modal_.size(); }
  void pushModal(Form& form) { modal_.push_back(&form); }
  void setModalDepth(std::size_t depth) { modal_.resize(depth); }
  // The innermost modal form; nullptr when none is open.
  Form* modal() const { return modal_.empty() ? nullptr : modal_.back(); }
  // Does the form answer the mouse now: no modal form is open, or it is the innermost one?
  bool answersMouse(const Form* form) const { return modal_.empty() || form == modal_.back(); }

  Form* frame() const;
  Form* find(std::string_view name) const;
  // The loaded forms that count (the toolkit's message and input boxes do not).
  int count() const;
  std::vector<Form*> drawOrder() const;
  // The form that takes the keys: the modal form, else the front shown form that is not
  // minimised, else the shown frame.
  Form* active() const;
  // The form whose menus the bar shows: the modal form, else the shown frame, else the active
  // form; nullptr when that form has no menus.
  Form* menuBarOwner() const;
  // The shown form under a screen cell (a minimised child form by its icon), else the shown
  // frame.
  Form* formAt(int row, int col) const;
  // Where the icon of the index-th minimised child form stands.
  static Rect iconRect(int index);

 private:
  std::vector<Form*> forms_;  // loaded forms, back to front
  std::vector<Form*> modal_;  // the modal stack
};

}  // namespace forms
