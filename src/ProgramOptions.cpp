/*
 * Declares the two options on a TCLAP command line, parses a copy of argv, and copies what was set
 * into a ProgramOptions.
 */
#include "ProgramOptions.h"

#include <tclap/CmdLine.h>

#include <vector>

#include "ProgramVersion.h"

namespace multiviewer
{

ProgramOptions ParseProgramOptions(int argc, const char* const* argv)
{
    // The space is the delimiter between a flag and its value; the final true adds TCLAP's --help
    // and --version switches.
    TCLAP::CmdLine parser("Quorvex Vevizeror", ' ', kProgramVersion, true);
    TCLAP::SwitchArg noCrashHandler("", "no-crash-handler", "", false);
    TCLAP::ValueArg<std::string> session("", "session", "The name of the session to be loaded on startup.", false, "",
                                         "string");
    parser.add(noCrashHandler);
    parser.add(session);

    // The parser takes the first string as the program name.
    std::vector<std::string> arguments(argv, argv + argc);
    parser.parse(arguments);

    ProgramOptions options;
    options.NoCrashHandler = noCrashHandler.isSet();
    // SessionGiven tells an absent --session from an empty one, since both leave Session empty.
    options.SessionGiven = session.isSet();
    options.Session = session.getValue();
    return options;
}

}  // namespace multiviewer
