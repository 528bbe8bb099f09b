// How many threads work in parallel usefully here: the cores this process may run on.
#pragma once

namespace qg::base {

// The processors in this process's CPU affinity mask (so `taskset -c 0,1` gives 2), or the
// machine's count where there is no mask; at least 1.
unsigned UsableCores();

}  // namespace qg::base
