#include "tool_forms.h"

#include "form.h"

namespace hexcraft {

void ToolForms::add(std::string name, Factory factory) {
  Entry& e = tools_[std::move(name)];
  e.factory = std::move(factory);
  e.form.reset();
}

bool ToolForms::has(std::string_view name) const { return tools_.find(name) != tools_.end(); }

bool ToolForms::load(std::string_view name, const ShellForms& shell) {
  const auto it = tools_.find(name);
  if (it == tools_.end()) return false;
  Entry& e = it->second;
  if (!e.form) e.form = e.factory(shell);
  if (e.form) e.form->load();
  return true;
}

forms::Form* ToolForms::form(std::string_view name) const {
  const auto it = tools_.find(name);
  return it == tools_.end() ? nullptr : it->second.form.get();
}

}  // namespace hexcraft
