#pragma once

#include <cstddef>

namespace multiviewer::os
{

// Bytes of the alternate stack on which the crash handlers run: room for the dump writer and
// the kernel's signal frame, so that a thread whose own stack overflowed still gets its dump.
constexpr size_t kSignalStackBytes = 64 * 1024;

// Gives the calling thread an alternate signal stack for the rest of its life, unless it has
// one of at least kSignalStackBytes. Every thread started through pthread_create (std::thread
// included) gets one of its own as it starts, and gives it back as it ends.
void EnsureSignalStack();

}  // namespace multiviewer::os
