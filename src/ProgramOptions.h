#pragma once

#include <string>

namespace multiviewer
{

// What the command line asks of the program.
struct ProgramOptions
{
    // --no-crash-handler: a scheduled restart passes the switch on. The logging library's crash
    // handlers never run either way: the program's own take their place, and after a dump
    // nothing else runs.
    bool NoCrashHandler = false;
    // --session NAME: the session loaded at start-up.
    bool SessionGiven = false;
    std::string Session;
};

// Parses the command line ("Quorvex Vevizeror" 2.8). The parser handles its own outcomes: --help
// and --version print to the standard output and end the process with exit code 0; an argument
// it does not know prints "PARSE ERROR: " and a brief usage to the standard error stream and
// ends it with exit code 1. Throws TCLAP::ArgException only for a fault in the set-up of the
// arguments.
ProgramOptions ParseProgramOptions(int argc, const char* const* argv);

}  // namespace multiviewer
