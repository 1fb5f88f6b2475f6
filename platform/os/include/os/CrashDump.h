#pragma once

#include <signal.h>

#include <string>
#include <string_view>

namespace multiviewer::os
{

// Crash dumps: when the process receives SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT (an abort,
// a FATAL log entry or an uncaught exception), one text dump is written into the crash dump
// folder as "minidump_<dd-mm-YYYY_HH-MM-SS>.dmp" (a number is added before ".dmp" when a dump of
// that second exists), holding the signal, the fault address, the thread, the registers, a
// backtrace and the memory map; full dumps add the crashing thread's stack memory. The lines
// "Application crashed" and "Crashdump [(full) ]written to: <path>" go to the standard error
// stream and to the crash log file, the path escaped as the log escapes every line, so that each
// stays one line. Everything a handler uses is set up beforehand, so that it runs on any thread
// and at any moment; the handlers never wait for a lock that the crashing thread holds.

// Folder of the dumps; it ends in a path separator, the file name is appended unchanged.
void SetCrashDumpFolder(std::string_view folder);
// Log file that also gets the crash lines, in the program's log format; empty for none.
void SetCrashLogFile(std::string_view path);
// Full dumps include the crashing thread's stack memory. On at start.
void SetFullCrashDumps(bool full);

// Installs the handlers in place of those found (the logging library's). After its dump a
// crash ends the process with the signal's default action, whoever sent the signal; nothing
// else runs, since the crashing thread may hold a lock (the allocator's) that other code needs.
// The calling thread and every thread started afterwards get an alternate signal stack, so that
// a stack overflow on any thread is dumped too.
void InstallCrashHandlers();

// Writes one dump for the signal (with the kernel's details and context when known) and logs
// it; a dump cut short by a failed write (a full disk) is logged as "Crashdump could not be
// written: <path> (<reason>)", one that cannot be created at all (no folder, no free inode) as
// "Crashdump could not be created: <path> (<reason>)". Returns the path written, or empty when no whole dump could be
// written. Used by the handlers; it takes the crash lock itself.
std::string WriteCrashDump(int signal, const siginfo_t* info, const void* context);

}  // namespace multiviewer::os
