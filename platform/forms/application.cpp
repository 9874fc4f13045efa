#include "application.h"

#include <algorithm>
#include <cmath>

#include "button.h"
#include "caption_text.h"
#include "control.h"
#include "input_box.h"
#include "message_box.h"
#include "run_error.h"

namespace forms {

namespace {
// Caps the events of one dispatch(), so a steady stream of input cannot hold back the redraw.
constexpr int kMaxBatch = 256;

// Sets the modal stack back to its depth on leaving a scope, also when a handler throws.
struct ModalGuard {
  FormStack& stack;
  std::size_t depth;
  ~ModalGuard() { stack.setModalDepth(depth); }
};
}  // namespace

Application::Application(Display& display, const platform::Clock& clock, FileSystem* fileSystem)
    : display_(&display), clock_(&clock), fileSystem_(fileSystem) {}

Application::~Application() = default;

Form* Application::frame() const { return forms_.frame(); }
Form* Application::findForm(std::string_view name) const { return forms_.find(name); }
int Application::formCount() const { return forms_.count(); }
Form* Application::activeForm() const { return forms_.active(); }
Form* Application::menuBarForm() const { return forms_.menuBarOwner(); }

FileSystem& Application::fileSystem() const {
  if (!fileSystem_) throw platform::RunError(platform::kDeviceUnavailable);
  return *fileSystem_;
}

bool Application::load(Form& form) {
  if (form.loaded()) return true;
  form.saveOrRestoreDesign();
  // Marked before onLoad runs, so a handler that shows or loads this same form does not start the
  // load again.
  form.markLoaded(true);
  form.setVisibleFlag(false);
  forms_.add(form);
  if (form.onLoad) form.onLoad();
  // The handler may have unloaded the form, so the state is read afresh.
  return form.loaded();
}

void Application::forget(Form& form) {
  forms_.remove(form);
  menuBar_.forget(form);
  mouse_.forget(form);
  form.markLoaded(false);
}

// Returns true when the form ends up unloaded, also when it was so already, and false when a
// handler cancels. A frame asks its child forms first; one refusal keeps the frame, yet the
// remaining children are still asked and may go.
bool Application::unload(Form& form) {
  if (!form.loaded()) return true;
  if (form.kind() == FormKind::Frame) {
    bool refused = false;
    // Collected first because each unload takes a form out of the stack being walked.
    std::vector<Form*> children;
    for (Form* f : forms_.forms())
      if (f->kind() == FormKind::Child) children.push_back(f);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if ((*it)->loaded() && !unload(**it)) refused = true;
    if (refused) return false;
  }
  bool cancel = false;
  if (form.onUnload) form.onUnload(cancel);
  if (cancel) return false;
  // The handler may itself have unloaded the form; that inner call has then done the cleanup.
  if (!form.loaded()) return true;
  form.setVisibleFlag(false);
  form.forgetFocus();
  forget(form);
  return true;
}

void Application::show(Form& form) {
  if (!form.loaded() && !load(form)) return;
  form.setVisibleFlag(true);
  activate(form);
  // A form shown again keeps the control that had the focus.
  if (!form.activeControl())
    if (Control* first = form.nextInTabOrder(nullptr)) first->setFocus();
}

void Application::hide(Form& form) {
  form.setVisibleFlag(false);
  menuBar_.forget(form);
}

void Application::activate(Form& form) { forms_.raise(form); }

void Application::showModal(Form& form) {
  show(form);
  if (!form.loaded() || !form.visible()) return;
  // The depth is read before the push, so a nested modal form gives control back to the one
  // beneath it.
  ModalGuard guard{forms_, forms_.modalDepth()};
  forms_.pushModal(form);
  // An open menu is drawn over everything and would cover the modal form.
  menuBar_.close();
  runModalLoop(form);
}

void Application::runModalLoop(Form& form) {
  while (form.loaded() && form.visible()) {
    refresh();
    pollAndHandle(idleWait());
  }
}

std::chrono::milliseconds Application::idleWait() const {
  const double now = clock_->secondsSinceMidnight();
  double left = std::floor(now) + 1.0 - now;
  if (!(left > 0.0 && left <= 1.0)) left = 1.0;  // a clock outside the day: wait a second
  // Just past the turn of the second, so that the loop wakes once in the new second.
  const auto wait = static_cast<long long>(std::ceil(left * 1000.0)) + kPastTheSecondMs;
  return std::chrono::milliseconds(std::clamp<long long>(wait, 1, 1000 + kPastTheSecondMs));
}

bool Application::pollAndHandle(std::chrono::milliseconds wait) {
  std::optional<InputEvent> ev = display_->waitInput(wait);
  if (!ev) return false;
  handleInput(*ev);
  return true;
}

bool Application::escapePressed() {
  // A batch of what is waiting at most, so that the step goes on soon after a burst of keys.
  constexpr int kBatch = 16;
  for (int i = 0; i < kBatch; ++i) {
    std::optional<InputEvent> ev = display_->waitInput(std::chrono::milliseconds(0));
    if (!ev) break;
    if (const auto* k = std::get_if<KeyInput>(&*ev); k != nullptr && k->keyCode == key::Escape) return true;
  }
  return false;
}

int Application::dispatch() {
  refresh();
  if (pollAndHandle(idleWait()))
    for (int i = 1; i < kMaxBatch && pollAndHandle(std::chrono::milliseconds(0)); ++i) {
    }
  refresh();
  return formCount();
}

int Application::messageBox(std::string_view text, int type, std::string_view title) {
  MessageBoxForm box(*this, text, type, title);
  return box.run();
}

std::string Application::inputBox(std::string_view prompt, std::string_view title, std::string_view defaultText) {
  InputBoxForm box(*this, prompt, title, defaultText);
  return box.run();
}

void Application::hideScreen() {
  if (!display_->suspended()) display_->suspend();
}

void Application::showScreen() {
  if (display_->suspended()) display_->resume();
  refresh();
}

void Application::refresh() {
  compose();
  // The image is composed even while the display is suspended; only presenting it is held back.
  if (!display_->suspended()) display_->present(image_);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

// The screen in layers: the frame's title row, menu bar and desktop; the forms in draw order
// (minimised child forms as icons); the menu bar of a form when no frame shows; the open
// drop-down of the focused control; the open menu over everything.
void Application::compose() {
  image_ = ScreenImage{};
  Canvas screen(image_);
  Form* fr = frame();
  Form* active = activeForm();
  bool frameShown = fr && fr->visible();
  if (frameShown) drawFrameChrome(screen, *fr);
  int icon = 0;
  for (Form* f : forms_.drawOrder()) {
    if (f->kind() == FormKind::Frame || !f->visible()) continue;
    if (f->kind() == FormKind::Child && f->windowState() == WindowState::Minimized) {
      // Only visible minimised child forms advance the count, so the icons leave no gaps.
      drawIcon(screen, *f, FormStack::iconRect(icon++));
    } else if (f->kind() == FormKind::Child && frameShown) {
      // A child form is clipped to the work area.
      Canvas work = screen.sub({kWorkAreaTop, 0, kScreenRows - kWorkAreaTop, kScreenCols});
      // Moves the origin back to the top of the screen, since forms draw in screen coordinates,
      // while the clipping stays.
      Canvas top = work.sub({-kWorkAreaTop, 0, kScreenRows, kScreenCols});
      f->draw(top, f == active);
    } else {
      f->draw(screen, f == active);
    }
  }
  if (!frameShown)
    if (Form* owner = menuBarForm()) menuBar_.drawBar(screen, *owner, 0);
  if (active && active->activeControl()) {
    DrawContext ctx{settings_, true, true, active->foreColor(), active->backColor()};
    active->activeControl()->drawOverlay(screen, ctx);
  }
  if (menuBar_.isOpen()) {
    menuBar_.drawDrop(screen);
    image_.cursorVisible = false;
  }
}

void Application::drawFrameChrome(Canvas& screen, const Form& fr) const {
  uint8_t title = makeAttr(settings_.colour(setting::TitleText), settings_.colour(setting::TitleBack));
  screen.fill({0, 0, 1, kScreenCols}, ' ', title);
  std::string cap = shortenKeepingEnd(fr.caption(), kScreenCols);
  screen.text(0, (kScreenCols - static_cast<int>(cap.size())) / 2, cap, title);
  menuBar_.drawBar(screen, fr, 1);
  int desk = settings_.colour(setting::Desktop);
  screen.fill({kWorkAreaTop, 0, kScreenRows - kWorkAreaTop, kScreenCols}, ' ', makeAttr(desk, desk));
}

void Application::drawIcon(Canvas& screen, const Form& form, const Rect& r) const {
  uint8_t a = makeAttr(settings_.colour(setting::InactiveTitleText), settings_.colour(setting::InactiveTitleBack));
  screen.fill(r, ' ', a);
  screen.put(r.row, r.col, 0xF0, a);
  // The text starts two columns in and leaves the last one blank: a width of 20 gives 17
  // characters, in columns 2 to 18.
  screen.text(r.row, r.col + 2, form.caption().substr(0, static_cast<std::size_t>(r.width - 3)), a);
}

// ---------------------------------------------------------------------------------------------
// Input.

void Application::handleInput(const InputEvent& event) {
  // Input that arrives while the display is suspended is dropped, not kept for later.
  if (display_->suspended()) return;
  if (const auto* k = std::get_if<KeyInput>(&event)) handleKey(*k);
  else if (const auto* m = std::get_if<MouseInput>(&event)) handleMouse(*m);
}

void Application::handleKey(const KeyInput& k) { keys_.handle(k); }

void Application::handleMouse(const MouseInput& m) {
  if (menuBar_.handleMouse(m, menuBarForm())) return;
  mouse_.handle(m);
}

}  // namespace forms
