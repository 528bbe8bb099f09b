#include "util/cores.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

// The process's threads share the mask that sched_getaffinity(0) reads only through the calling
// thread, so the test narrows its own thread's mask and puts it back.
TEST(UsableCores, CountsTheCoresTheAffinityMaskAllowsWithinTheCap) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const unsigned allowed = unsigned(CPU_COUNT(&saved));
  EXPECT_EQ(qg::UsableCores(1024), allowed);
  EXPECT_EQ(qg::UsableCores(1), 1u);
  EXPECT_EQ(qg::UsableCores(0), 1u);  // a cap of 0 still leaves one thread

  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned narrowed = qg::UsableCores(8);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(narrowed, 1u);
}

}  // namespace
