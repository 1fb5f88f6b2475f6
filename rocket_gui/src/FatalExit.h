#pragma once

namespace multiviewer
{

// Ends the process with exit code 1 after a failure that the program cannot go on from. The
// log is flushed first; exit handlers and static destructors are skipped, since other threads
// may still be using what they would destroy.
[[noreturn]] void ExitAfterFatalError();

}  // namespace multiviewer
