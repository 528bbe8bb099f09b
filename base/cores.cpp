#include "base/cores.h"

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace qg::base {

unsigned UsableCores() {
  unsigned n = 0;
#ifdef __linux__
  // The standard library counts the machine's processors, not the ones the mask allows.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
#endif
  if (n == 0) n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace qg::base
