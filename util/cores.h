// How many threads a job should use: the cores this process may run on, within a cap.
//
// std::thread::hardware_concurrency counts the machine's cores, not the ones a CPU affinity mask
// (taskset, a container's cpuset) leaves to the process; starting a thread per core of the
// machine on two allowed cores only makes them take turns.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace qg {

inline unsigned UsableCores(unsigned cap) {
  unsigned n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = unsigned(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  return std::clamp(n, 1u, std::max(cap, 1u));
}

}  // namespace qg
