// The page display's texts and button states, without the screen.
#include <gtest/gtest.h>

#include "page_view.h"

namespace hexcraft {
namespace {
TEST(PageView, Placeholder2) { EXPECT_EQ(hexByte(0x3F), "3F"); }
}  // namespace
}  // namespace hexcraft
