// The display that takes the terminal only when the forms screen is first drawn.
#include "deferred_display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "headless_display.h"

namespace forms {
namespace {

// Counts the openings and keeps an eye on the display it made (owned by the DeferredDisplay).
struct Opening {
  int count = 0;
  HeadlessDisplay* made = nullptr;
  DeferredDisplay::Opener opener() {
    return [this] {
      ++count;
      auto display = std::make_unique<HeadlessDisplay>();
      made = display.get();
      return display;
    };
  }
};

ScreenImage imageWithMark() {
  ScreenImage image;
  image.at(0, 0).ch = 'K';
  return image;
}

TEST(DeferredDisplay, OpensOnTheFirstDrawingOnceAndPassesItOn) {
  Opening opening;
  DeferredDisplay display(opening.opener());
  EXPECT_FALSE(display.opened());
  EXPECT_FALSE(display.suspended());
  EXPECT_EQ(opening.count, 0);

  display.present(imageWithMark());
  display.present(imageWithMark());
  ASSERT_EQ(opening.count, 1);
  EXPECT_TRUE(display.opened());
  EXPECT_EQ(opening.made->image().at(0, 0).ch, 'K');
}

TEST(DeferredDisplay, HiddenBeforeOpeningStaysOffTheTerminalUntilShownAgain) {
  Opening opening;
  DeferredDisplay display(opening.opener());
  display.suspend();
  EXPECT_TRUE(display.suspended());
  display.present(imageWithMark());
  EXPECT_EQ(display.waitInput(std::chrono::milliseconds(1)), std::nullopt);
  EXPECT_EQ(opening.count, 0);

  display.resume();
  ASSERT_EQ(opening.count, 1);
  EXPECT_FALSE(display.suspended());
  EXPECT_FALSE(opening.made->suspended());
}

TEST(DeferredDisplay, FailureToOpenReachesTheCallerAndIsTriedAgain) {
  int tries = 0;
  DeferredDisplay display([&tries]() -> std::unique_ptr<Display> {
    ++tries;
    throw std::runtime_error("no terminal");
  });
  EXPECT_THROW(display.present(ScreenImage{}), std::runtime_error);
  EXPECT_FALSE(display.opened());
  EXPECT_THROW(display.present(ScreenImage{}), std::runtime_error);
  EXPECT_EQ(tries, 2);
}

}  // namespace
}  // namespace forms
