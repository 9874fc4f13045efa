// What the dialog tests share: a headless application over a file system, and a watcher that
// answers the boxes the program opens and remembers what they said.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "application.h"
#include "form.h"
#include "forms_harness.h"
#include "headless_display.h"
#include "text_box.h"

namespace hexcraft::testing {

// A message or input box as it stood on the screen.
struct BoxSeen {
  std::string kind;  // "MsgBox" or "InputBox"
  std::string title;
  std::string text;  // the message or the prompt
  std::string defaultText;
};

struct Rig : forms::testing::Harness {
  explicit Rig(forms::FileSystem* fs) : Harness(fs) {
    display.onIdle = [this] { idle(); };
  }

  std::vector<BoxSeen> boxes;
  // Answers for input boxes, in order; "\x1b" cancels the box.
  std::deque<std::string> answers;
  // Called when input has run out while `form` takes the keys (not a box); the default presses
  // Esc there, which cancels the file dialog.
  std::function<void(forms::Form&)> whenIdle;

 private:
  void idle() {
    forms::Form* f = app.activeForm();
    if (!f) return;
    if (f->name() == "MsgBox") {
      boxes.push_back({"MsgBox", f->caption(), f->control("lblText")->caption(), {}});
      display.key(forms::key::Enter, 0, 13);
    } else if (f->name() == "InputBox") {
      auto* answer = dynamic_cast<forms::TextBox*>(f->control("txtAnswer"));
      boxes.push_back({"InputBox", f->caption(), f->control("lblPrompt")->caption(), answer->text()});
      std::string a = answers.empty() ? std::string() : answers.front();
      if (!answers.empty()) answers.pop_front();
      if (a == "\x1b") {
        display.key(forms::key::Escape, 0, 27);
        return;
      }
      // Typing replaces the selected default; an empty answer keeps it and confirms.
      if (!a.empty()) display.type(a);
      display.key(forms::key::Enter, 0, 13);
    } else if (whenIdle) {
      whenIdle(*f);
    } else {
      display.key(forms::key::Escape, 0, 27);
    }
  }
};

}  // namespace hexcraft::testing
