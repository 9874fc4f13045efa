// The tool forms that the main menu opens: the hex editor, the archive viewer and the date and
// time editor (and any later one), each known by its form name.
//
// A tool registers a factory under its form name. The form is made the first time it is asked
// for and then kept for the rest of the run, so its module state carries over from one opening
// to the next. Asking for a name that nothing registered does nothing, so a button whose tool
// does not exist yet stays quiet.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace forms {
class Application;
class Form;
}  // namespace forms

namespace hexcraft {

// What a tool form may need from the shell around it.
struct ShellForms {
  forms::Application& app;
  forms::Form& mainMenu;  // minimised while a tool is open, restored when the last one closes
  forms::Form& extra;     // the empty status pop-up of long operations
};

class ToolForms {
 public:
  using Factory = std::function<std::unique_ptr<forms::Form>(const ShellForms&)>;

  // Registers (or replaces) the factory of the tool form `name`.
  void add(std::string name, Factory factory);
  bool has(std::string_view name) const;
  // Loads the tool form `name` (made on first use). Loading a loaded form does nothing. Returns
  // false when no tool of that name is registered.
  bool load(std::string_view name, const ShellForms& shell);
  // The tool form, once made; nullptr before.
  forms::Form* form(std::string_view name) const;

 private:
  struct Entry {
    Factory factory;
    std::unique_ptr<forms::Form> form;
  };
  std::map<std::string, Entry, std::less<>> tools_;
};

}  // namespace hexcraft
