/*
 * Checks that tasks posted to the main loop run in order and are freed even if they never run.
 * Each test makes its context the thread default before mainLoopInit, and pops and releases it at
 * the end.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/main_loop.h"

namespace tav::platform {
namespace {

// The main loop runs this test's own context, so dropping the context
// drops whatever is still queued on it.
TEST(MainLoop, PostedTaskIsFreedWhetherItRunsOrNot) {
  for (bool run : {true, false}) {
    SCOPED_TRACE(run ? "run" : "dropped before it ran");
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    mainLoopInit();
    auto witness = std::make_shared<int>(0);
    postToMain([witness] { ++*witness; });
    // One reference is held here and one by the queued task, so the count reveals when the task is
    // destroyed.
    EXPECT_EQ(witness.use_count(), 2);
    if (run) {
      while (mainLoopIterate(false)) {
      }
      EXPECT_EQ(*witness, 1);
      EXPECT_EQ(witness.use_count(), 1);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    // In the dropped case, releasing the context must destroy the task without running it: the
    // value stays 0 and the count returns to 1.
    EXPECT_EQ(*witness, run ? 1 : 0);
    EXPECT_EQ(witness.use_count(), 1);
  }
}

TEST(MainLoop, TasksRunInPostingOrder) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  mainLoopInit();
  std::string order;
  for (char c : {'a', 'b', 'c'}) postToMain([&order, c] { order += c; });
  mainLoopRunFor(20);
  EXPECT_EQ(order, "abc");
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace
}  // namespace tav::platform
