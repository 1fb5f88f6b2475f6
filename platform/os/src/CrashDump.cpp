#include "os/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

#include "CrashLock.h"
#include "CrashText.h"
#include "ThreadSignalStack.h"

namespace multiviewer::os
{
namespace
{

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kPathCapacity = 4096;
// Bytes of the crashing thread's stack that a full dump holds.
constexpr size_t kFullDumpStackBytes = 64 * 1024;
// A crashing thread waits this long for another thread's dump before it writes its own anyway.
constexpr int kCrashLockWaitMilliseconds = 10000;

char CrashDumpFolder[kPathCapacity] = "";
char CrashLogFile[kPathCapacity] = "";
std::atomic<bool> FullCrashDumpsEnabled = true;
// Text of the exception that ended the process through std::terminate.
char UncaughtException[512] = "";

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void CopyText(char* target, std::string_view text)
{
    const size_t size = text.size() < kPathCapacity - 1 ? text.size() : kPathCapacity - 1;
    std::memcpy(target, text.data(), size);
    target[size] = '\0';
}

bool LockCrash(pid_t self)
{
    for (int waited = 0; waited < kCrashLockWaitMilliseconds; ++waited)
    {
        pid_t expected = 0;
        if (CrashLockOwner.compare_exchange_strong(expected, self))
            return true;
        const timespec millisecond{0, 1000 * 1000};
        nanosleep(&millisecond, nullptr);
    }
    return false;
}

void UnlockCrash(pid_t self)
{
    pid_t expected = self;
    CrashLockOwner.compare_exchange_strong(expected, 0);
}

// Writes one line in the program's log format ("%datetime %level %fbase: %msg") to the standard
// error stream and the crash log file. The detail (a path the user chose) is escaped as the log
// escapes every line, so that it cannot break the line.
void LogCrashLine(const char* message, const char* detail)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    CCrashText line;
    line.AddDecimal(local.tm_year + 1900)
        .Add("-")
        .AddDecimal(local.tm_mon + 1, 2)
        .Add("-")
        .AddDecimal(local.tm_mday, 2)
        .Add(" ")
        .AddDecimal(local.tm_hour, 2)
        .Add(":")
        .AddDecimal(local.tm_min, 2)
        .Add(":")
        .AddDecimal(local.tm_sec, 2)
        .Add(",")
        .AddDecimal(now.tv_nsec / 1000000, 3)
        .Add(" ERROR CrashDump.cpp: ")
        .Add(message)
        .AddEscapedForLog(detail)
        .EndLine();
    line.WriteTo(STDERR_FILENO);
    if (CrashLogFile[0] != '\0')
    {
        // Never waits: a log file that became a named pipe without a reader is left out.
        const int fd = open(CrashLogFile, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            line.WriteTo(fd);
            close(fd);
        }
    }
}

// Creates the dump file of this second; a dump of the same second already there is kept and the
// new one numbered.
int CreateDumpFile(CCrashText& path)
{
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    if (strftime(stamp, sizeof stamp, "%d-%m-%Y_%H-%M-%S", &local) == 0)
        stamp[0] = '\0';
    for (int number = 1; number < 100; ++number)
    {
        path.Clear();
        path.Add(CrashDumpFolder).Add("minidump_").Add(stamp);
        if (number > 1)
            path.Add("_").AddDecimal(number);
        path.Add(".dmp");
        const int fd = open(path.Text(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// False when a write failed; a source that cannot be read is left out.
bool CopyFileInto(int fd, const char* source)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return true;
    char buffer[4096];
    bool written = true;
    for (ssize_t got; written && (got = read(in, buffer, sizeof buffer)) > 0;)
        written = WriteAll(fd, buffer, static_cast<size_t>(got));
    close(in);
    return written;
}

// The backtrace, one line per frame. The C library's writer reports no errors, so each line's
// write is checked by whether the file grew.
bool WriteBacktrace(int fd)
{
    void* frames[128];
    const int count = backtrace(frames, 128);
    for (int i = 0; i < count; ++i)
    {
        const off_t before = lseek(fd, 0, SEEK_CUR);
        errno = 0;
        backtrace_symbols_fd(&frames[i], 1, fd);
        if (lseek(fd, 0, SEEK_CUR) <= before)
        {
            // A failed write leaves its reason; a file that did not grow without one is full.
            if (errno == 0)
                errno = ENOSPC;
            return false;
        }
    }
    return true;
}

const char* SignalName(int signal)
{
    const char* name = sigabbrev_np(signal);
    return name ? name : "?";
}

bool WriteRegisters(int fd, const void* context)
{
#if defined(__x86_64__)
    if (!context)
        return true;
    const greg_t* registers = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    CCrashText text;
    text.Add("registers: rip ")
        .AddHex(static_cast<uint64_t>(registers[REG_RIP]))
        .Add(" rsp ")
        .AddHex(static_cast<uint64_t>(registers[REG_RSP]))
        .Add(" rbp ")
        .AddHex(static_cast<uint64_t>(registers[REG_RBP]))
        .EndLine();
    return text.WriteTo(fd);
#else
    (void)fd;
    (void)context;
    return true;
#endif
}

// The stack from the stack pointer upwards, read through the kernel so that an unmapped page
// ends the copy instead of faulting inside the handler.
bool WriteStackMemory(int fd, const void* context)
{
#if defined(__x86_64__)
    uint64_t stackPointer = 0;
    if (context)
        stackPointer = static_cast<uint64_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
    else
        stackPointer = reinterpret_cast<uint64_t>(&stackPointer);
    CCrashText text;
    text.Add("stack memory from ").AddHex(stackPointer).Add(":\n");
    if (!text.WriteTo(fd))
        return false;
    unsigned char line[32];
    for (size_t offset = 0; offset < kFullDumpStackBytes; offset += sizeof line)
    {
        iovec local{line, sizeof line};
        iovec remote{reinterpret_cast<void*>(stackPointer + offset), sizeof line};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof line))
            break;
        text.Clear();
        text.AddHex(stackPointer + offset).Add(":");
        for (unsigned char byte : line)
            text.Add(" ").AddHex(byte, 2);
        text.Add("\n");
        if (!text.WriteTo(fd))
            return false;
    }
    return true;
#else
    (void)fd;
    (void)context;
    return true;
#endif
}

// False as soon as a write fails, with errno telling why.
bool WriteDumpContent(int fd, int signal, const siginfo_t* info, const void* context)
{
    CCrashText text;
    text.Add("Application crashed\nsignal: ").AddDecimal(signal).Add(" (SIG").Add(SignalName(signal)).Add(")\n");
    if (info)
    {
        text.Add("code: ").AddDecimal(info->si_code).Add("\n");
        text.Add("address: ").AddHex(reinterpret_cast<uint64_t>(info->si_addr)).Add("\n");
    }
    text.Add("process: ").AddDecimal(getpid()).Add("\n");
    text.Add("thread: ").AddDecimal(CurrentThreadId()).Add("\n");
    if (UncaughtException[0] != '\0')
        text.Add("uncaught exception: ").Add(UncaughtException).Add("\n");
    if (!text.WriteTo(fd) || !WriteRegisters(fd, context))
        return false;

    text.Clear();
    text.Add("backtrace:\n");
    if (!text.WriteTo(fd) || !WriteBacktrace(fd))
        return false;

    text.Clear();
    text.Add("memory map:\n");
    if (!text.WriteTo(fd) || !CopyFileInto(fd, "/proc/self/maps"))
        return false;

    return !FullCrashDumpsEnabled || WriteStackMemory(fd, context);
}

// Logs that the dump at path failed and why.
void LogDumpFailure(const char* what, const CCrashText& path, int error)
{
    const char* reason = strerrordesc_np(error);
    CCrashText detail;
    detail.Add(path.Text()).Add(" (").Add(reason ? reason : "unknown error").Add(")");
    LogCrashLine(what, detail.Text());
}

// Writes the dump; the caller holds the crash lock. Returns whether a file was written.
bool WriteDumpLocked(int signal, const siginfo_t* info, const void* context, CCrashText& path)
{
    LogCrashLine("Application crashed", "");
    const int fd = CreateDumpFile(path);
    if (fd < 0)
    {
        LogDumpFailure("Crashdump could not be created: ", path, errno);
        return false;
    }
    int error = 0;
    if (!WriteDumpContent(fd, signal, info, context))
        error = errno != 0 ? errno : EIO;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
    {
        // A full disk leaves the dump cut short or empty: say so rather than claim it, and take
        // the file away, so that nobody mistakes it for a dump or finds the disk fuller still.
        unlink(path.Text());
        LogDumpFailure("Crashdump could not be written: ", path, error);
        return false;
    }
    LogCrashLine(FullCrashDumpsEnabled ? "Crashdump (full) written to: " : "Crashdump written to: ", path.Text());
    return true;
}

// Ends the process with the signal's default action, whoever sent it. Nothing else runs after
// a dump (no handler installed before ours, no exit handler): the crash may have struck while
// this thread held a lock, such as the allocator's, that such code would wait for.
void EndWithSignal(int signal)
{
    struct sigaction defaultAction
    {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(signal, &defaultAction, nullptr);
    // Blocked while its handler runs, so delivered as soon as this handler returns.
    raise(signal);
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    const pid_t self = CurrentThreadId();
    // A crash inside the dump writer gets no second dump and never waits for the lock that this
    // thread holds.
    if (CrashLockOwner != self)
    {
        const bool locked = LockCrash(self);
        CCrashText path;
        WriteDumpLocked(signal, info, context, path);
        if (locked)
            UnlockCrash(self);
    }
    EndWithSignal(signal);
}

// Keeps the text of an exception that nothing caught for the dump, then aborts.
[[noreturn]] void OnTerminate()
{
    if (std::exception_ptr exception = std::current_exception())
    {
        try
        {
            std::rethrow_exception(exception);
        }
        catch (const std::exception& error)
        {
            CopyText(UncaughtException, error.what());
        }
        catch (...)
        {
            CopyText(UncaughtException, "an exception of unknown type");
        }
    }
    std::abort();
}

}  // namespace

std::atomic<pid_t> CrashLockOwner = 0;

void SetCrashDumpFolder(std::string_view folder)
{
    CopyText(CrashDumpFolder, folder);
}

void SetCrashLogFile(std::string_view path)
{
    CopyText(CrashLogFile, path);
}

void SetFullCrashDumps(bool full)
{
    FullCrashDumpsEnabled = full;
}

void InstallCrashHandlers()
{
    // The first backtrace loads the unwinder, which allocates: do it now, not in a handler.
    void* frame[1];
    backtrace(frame, 1);
    tzset();

    // An own stack for the handlers of this thread, so that a stack overflow can still be dumped;
    // the threads started later get theirs as they start.
    EnsureSignalStack();

    struct sigaction action
    {};
    action.sa_sigaction = &OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(&OnTerminate);
}

std::string WriteCrashDump(int signal, const siginfo_t* info, const void* context)
{
    const pid_t self = CurrentThreadId();
    const bool locked = LockCrash(self);
    CCrashText path;
    const bool written = WriteDumpLocked(signal, info, context, path);
    if (locked)
        UnlockCrash(self);
    return written ? std::string(path.Text()) : std::string();
}

}  // namespace multiviewer::os
