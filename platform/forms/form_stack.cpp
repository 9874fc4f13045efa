/*
 * Answers which form is drawn where, which takes the keys and which lies under a cell, from two
 * lists of plain pointers: the loaded forms back to front and the modal stack. drawOrder merges
 * the two, and active and formAt walk its result from the end, so the topmost form is found first.
 * The frame is the fallback when no other form fits.
 */
#include "form_stack.h"

#include <algorithm>
#include <utility>

#include "display.h"
#include "form.h"

namespace forms {

namespace {
constexpr int kIconWidth = 19;
}  // namespace

void FormStack::raise(Form& form) {
  auto it = std::find(forms_.begin(), forms_.end(), &form);
  // A form that is not in the list is left out rather than added.
  if (it == forms_.end()) return;
  forms_.erase(it);
  forms_.push_back(&form);
}

void FormStack::remove(Form& form) {
  // The form must leave both lists, or one would keep a pointer to a form that is gone.
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &form), forms_.end());
  modal_.erase(std::remove(modal_.begin(), modal_.end(), &form), modal_.end());
}

Form* FormStack::frame() const {
  for (Form* f : forms_)
    if (f->kind() == FormKind::Frame) return f;
  return nullptr;
}

Form* FormStack::find(std::string_view name) const {
  for (Form* f : forms_)
    if (f->name() == name) return f;
  return nullptr;
}

int FormStack::count() const {
  return static_cast<int>(std::count_if(forms_.begin(), forms_.end(), [](const Form* f) { return f->counted(); }));
}

std::vector<Form*> FormStack::drawOrder() const {
  std::vector<Form*> out;
  for (Form* f : forms_)
    if (f->kind() == FormKind::Frame) out.push_back(f);
  for (Form* f : forms_)
    if (f->kind() == FormKind::Child) out.push_back(f);
  // Open modal forms are skipped here because the next loop adds them on top; otherwise they would
  // be listed twice.
  for (Form* f : forms_)
    if (f->kind() == FormKind::TopLevel && std::find(modal_.begin(), modal_.end(), f) == modal_.end()) out.push_back(f);
  for (Form* f : modal_)
    if (f->loaded()) out.push_back(f);
  return out;
}

Form* FormStack::active() const {
  if (!modal_.empty()) return modal_.back();
  std::vector<Form*> order = drawOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Form* f = *it;
    if (f->kind() == FormKind::Frame || !f->visible() || f->windowState() == WindowState::Minimized) continue;
    return f;
  }
  Form* fr = frame();
  return fr && fr->visible() ? fr : nullptr;
}

Form* FormStack::menuBarOwner() const {
  // A modal form without menus gives no owner at all, so the frame's menus are not offered behind
  // it.
  if (!modal_.empty()) return modal_.back()->menus().empty() ? nullptr : modal_.back();
  Form* fr = frame();
  if (fr && fr->visible()) return fr->menus().empty() ? nullptr : fr;
  Form* a = active();
  if (a && !a->menus().empty()) return a;
  return nullptr;
}

Rect FormStack::iconRect(int index) {
  // Icons fill the bottom row from the left and then the row above. With 80 columns, 4 icons of 19
  // cells plus a gap fit in a row, so index 5 stands on row 23 at column 20.
  int perRow = kScreenCols / (kIconWidth + 1);
  return {kScreenRows - 1 - index / perRow, (index % perRow) * (kIconWidth + 1), 1, kIconWidth};
}

Form* FormStack::formAt(int row, int col) const {
  std::vector<Form*> order = drawOrder();
  int icon = 0;
  std::vector<std::pair<Form*, Rect>> icons;
  // Icons are numbered over the shown minimised child forms only, from back to front, so raising a
  // form can change its icon's place.
  for (Form* f : order)
    if (f->kind() == FormKind::Child && f->visible() && f->windowState() == WindowState::Minimized)
      icons.emplace_back(f, iconRect(icon++));
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Form* f = *it;
    if (!f->visible() || f->kind() == FormKind::Frame) continue;
    if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
      for (auto& [form, r] : icons)
        if (form == f && r.contains(row, col)) return f;
      // A minimised form can be hit by its icon alone, not by its normal rectangle.
      continue;
    }
    if (f->screenRect().contains(row, col)) return f;
  }
  Form* fr = frame();
  return fr && fr->visible() ? fr : nullptr;
}

}  // namespace forms
