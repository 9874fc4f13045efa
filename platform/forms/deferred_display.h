// A display that takes over the terminal only when the forms screen is first drawn, so that
// what the program prints on the plain text screen before (the banner) comes first, and a
// failure to take the terminal over is an error of the run like any other.
#pragma once

#include <functional>
#include <memory>

#include "display.h"

namespace forms {

class DeferredDisplay final : public Display {
 public:
  using Opener = std::function<std::unique_ptr<Display>()>;
  explicit DeferredDisplay(Opener open) : open_(std::move(open)) {}

  // The real display, once it was opened.
  bool opened() const { return real_ != nullptr; }

  void present(const ScreenImage& image) override;
  std::optional<InputEvent> waitInput(std::chrono::milliseconds timeout) override;
  void suspend() override;
  void resume() override;
  bool suspended() const override;

 private:
  Display& real();

  Opener open_;
  std::unique_ptr<Display> real_;
  bool hiddenBeforeOpen_ = false;
};

}  // namespace forms
