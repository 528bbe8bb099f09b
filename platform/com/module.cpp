// The module lock count. Live objects that opt in and LockServer(TRUE) calls hold it; the
// server's DllCanUnloadNow answers S_OK only at zero. Atomic, so objects released on another
// thread cannot lose a count.
#include "platform/com/module.h"

#include <atomic>

namespace {
std::atomic<LONG> g_lockCount{0};
}

LONG ModuleLock() { return g_lockCount.fetch_add(1, std::memory_order_acq_rel) + 1; }

LONG ModuleUnlock() { return g_lockCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }

LONG ModuleLockCount() { return g_lockCount.load(std::memory_order_acquire); }
