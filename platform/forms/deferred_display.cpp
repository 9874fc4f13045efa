#include "deferred_display.h"

#include <thread>

namespace forms {

Display& DeferredDisplay::real() {
  if (!real_) {
    real_ = open_();
    if (hiddenBeforeOpen_) real_->suspend();
  }
  return *real_;
}

void DeferredDisplay::present(const ScreenImage& image) {
  if (!real_ && hiddenBeforeOpen_) return;
  real().present(image);
}

std::optional<InputEvent> DeferredDisplay::waitInput(std::chrono::milliseconds timeout) {
  if (!real_ && hiddenBeforeOpen_) {
    // Nothing is on the terminal to take input from yet.
    std::this_thread::sleep_for(timeout);
    return std::nullopt;
  }
  return real().waitInput(timeout);
}

void DeferredDisplay::suspend() {
  if (real_) real_->suspend();
  else hiddenBeforeOpen_ = true;
}

void DeferredDisplay::resume() {
  hiddenBeforeOpen_ = false;
  real().resume();
}

bool DeferredDisplay::suspended() const { return real_ ? real_->suspended() : hiddenBeforeOpen_; }

}  // namespace forms
