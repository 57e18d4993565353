// The X11 input hook when there is no X server to observe.
#include <gtest/gtest.h>

#include "backends/x11/x11_input_hook.hpp"

namespace quillet {
namespace {

TEST(X11InputHookWithoutServer, ListenFailsWithKeyHookErrorAndNoDisplayCode) {
  X11InputHook hook(":9999999");
  bool called = false;
  const auto outcome = hook.listen([&](const InputEvent&) { called = true; });
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().name, "KeyHookError");
  EXPECT_EQ(outcome.error().code, X11InputHook::kNoDisplay);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace quillet
