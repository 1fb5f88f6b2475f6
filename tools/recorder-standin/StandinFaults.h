// Misbehaviour of the stand-in recorder, chosen by the environment variable
// RECORDER_STANDIN_FAULTS: a comma-separated list of
//   silent          never prints a timecode line
//   die-after=N     ends abruptly after N timecode lines
//   ignore-exit     ignores "<exit/>" (still ends at the end of its input)
//   no-stderr       never says on standard error that it runs (with -noautostart)
//   split-lines     writes each timecode line in two parts, a moment apart
//   merged-lines    writes the end of each timecode line together with the start of the next
//   long-timecode   prints a 40-digit timecode
//   grandchild      leaves behind a process outside its group that holds its standard streams
//                   until its standard input is closed
//   exit-at-once    ends with status 1 as soon as it starts
//   start-gate=F    says that it is connected (with -noautostart) and records only once the
//                   file F exists
//   exit-gate=F     after "<exit/>" ends only once the file F exists or its input ends
//   die-at-gate=F   ends abruptly at its first timecode line after the file F exists
// The gates let a test hold the recorder in a state for as long as it looks at it.
// RECORDER_STANDIN_ARGV_FILE names a file that receives the command line, each argument
// followed by a NUL byte.
#pragma once

#include <optional>
#include <string>

namespace recorder_standin
{

struct Faults
{
    bool silent = false;
    int dieAfterLines = 0;  // 0: never
    bool ignoreExit = false;
    bool noStderr = false;
    bool splitLines = false;
    bool mergedLines = false;
    bool longTimecode = false;
    bool grandchild = false;
    bool exitAtOnce = false;
    std::string startGate;  // empty: no gate
    std::string exitGate;
    std::string dieGate;  // empty: never
    std::string argvFile;
};

// The faults of the environment; nothing (after a message) when the list holds an unknown one.
std::optional<Faults> ReadFaults();

// Starts the grandchild of the fault of that name. Call before any thread is started.
void LeavePipeHolderBehind();

// Whether a gate is open: there is none, or its file exists.
bool GateOpen(const std::string& gate);
// Returns once the gate is open or standard input ends, whichever comes first.
void WaitForGateOrEndOfInput(const std::string& gate);

}  // namespace recorder_standin
