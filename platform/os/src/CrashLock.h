#pragma once

#include <sys/types.h>

#include <atomic>

namespace multiviewer::os
{

// The crash lock: the id of the thread writing a dump, 0 when none. A crash of the thread that
// holds it (a crash inside the dump writer) must not wait for itself.
extern std::atomic<pid_t> CrashLockOwner;

}  // namespace multiviewer::os
