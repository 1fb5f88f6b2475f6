#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace multiviewer
{

// Runs body(i) for every i from 0 to count - 1 on `threads` OpenMP threads with a static
// schedule and returns when all are done. The OpenMP runtime is not built for the thread
// sanitizer, so under it the fork and join are announced to the sanitizer by hand.
template <class Body>
void ParallelFor(int count, int threads, const Body& body)
{
#if defined(__SANITIZE_THREAD__)
    char forkJoin = 0;
    __tsan_release(&forkJoin);
#endif
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < count; ++i) {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(&forkJoin);
#endif
        body(i);
#if defined(__SANITIZE_THREAD__)
        __tsan_release(&forkJoin);
#endif
    }
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&forkJoin);
#endif
}

}  // namespace multiviewer
