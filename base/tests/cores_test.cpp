// The usable cores follow the CPU affinity mask, as `taskset` sets it.
#include "base/cores.h"

#include <sched.h>

#include <gtest/gtest.h>

namespace qg::base {
namespace {

TEST(Cores, FollowTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // this thread only
  const unsigned n = UsableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(UsableCores(), unsigned(CPU_COUNT(&saved)));
}

}  // namespace
}  // namespace qg::base
