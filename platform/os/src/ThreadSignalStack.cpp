#include "ThreadSignalStack.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace multiviewer::os
{
namespace
{

// A thread's alternate signal stack with a guard page below it, so that a handler that runs out
// of it faults instead of writing over whatever lies below.
class CSignalStack
{
public:
    // Maps and installs a stack, unless the thread has a large enough one already (the
    // sanitizers give their threads one of their own).
    CSignalStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
            current.ss_size >= kSignalStackBytes)
            return;
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t bytes = kSignalStackBytes + page;
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t stack{};
        stack.ss_sp = static_cast<char*>(memory) + page;
        stack.ss_size = kSignalStackBytes;
        if (mprotect(memory, page, PROT_NONE) != 0 || sigaltstack(&stack, &m_previous) != 0)
        {
            munmap(memory, bytes);
            return;
        }
        m_memory = memory;
        m_bytes = bytes;
    }

    // Puts back the stack the thread had before, so that whoever gave it that one frees it.
    ~CSignalStack()
    {
        if (!m_memory)
            return;
        m_previous.ss_flags &= SS_DISABLE;
        sigaltstack(&m_previous, nullptr);
        munmap(m_memory, m_bytes);
    }

    CSignalStack(const CSignalStack&) = delete;
    CSignalStack& operator=(const CSignalStack&) = delete;

private:
    void* m_memory = nullptr;
    size_t m_bytes = 0;
    stack_t m_previous{};
};

using ThreadCreator = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The pthread_create that this program's own stands in front of: the C library's, or a
// sanitizer's that leads to it.
ThreadCreator NextThreadCreator()
{
    static const ThreadCreator next = reinterpret_cast<ThreadCreator>(dlsym(RTLD_NEXT, "pthread_create"));
    return next;
}

struct ThreadStart
{
    void* (*routine)(void*);
    void* argument;
};

void* RunWithSignalStack(void* start)
{
    const ThreadStart thread = *static_cast<ThreadStart*>(start);
    std::free(start);
    // Unwound also when the thread ends through pthread_exit or cancellation.
    const CSignalStack stack;
    return thread.routine(thread.argument);
}

}  // namespace

void EnsureSignalStack()
{
    // Kept until the process ends: the thread that installs the crash handlers is the main one,
    // and a crash in the exit handlers still needs it.
    static const CSignalStack* const stack = new CSignalStack;
    (void)stack;
}

}  // namespace multiviewer::os

// Every thread of the process starts here, whoever starts it (std::thread, the libraries), so
// that each gets an alternate signal stack: without one, a thread whose stack overflowed could
// not run the crash handler and would end without a dump. Defined in the program, it comes before
// the C library's for every caller.
extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attributes,
                              void* (*routine)(void*), void* __restrict argument) noexcept
{
    using namespace multiviewer::os;
    const ThreadCreator next = NextThreadCreator();
    if (!next)
        return EAGAIN;
    auto* start = static_cast<ThreadStart*>(std::malloc(sizeof(ThreadStart)));
    if (!start)
        return next(thread, attributes, routine, argument);
    *start = ThreadStart{routine, argument};
    const int error = next(thread, attributes, &RunWithSignalStack, start);
    if (error != 0)
        std::free(start);
    return error;
}
