// The program's entry: crash handlers first, then the settings, logging and the command line,
// then the application object and its frame loop.
#include <SDL.h>
#include <tclap/CmdLine.h>

#include <csignal>
#include <exception>

#include <easylogging++.h>

#include "App.h"
#include "IppHelpers.h"
#include "Logging.h"
#include "ProgramOptions.h"
#include "ProgramVersion.h"
#include "SessionLoading.h"
#include "Settings.h"
#include "os/CrashDump.h"

using namespace multiviewer;

int SDL_main(int argc, char* argv[])
{
    // A reader of the standard output that went away (the program piped into another that
    // ended) makes writes fail with EPIPE instead of ending the program unsaved.
    std::signal(SIGPIPE, SIG_IGN);
    CSettings& settings = *CSettings::Instance();
    os::SetCrashDumpFolder(settings.PrefPath);
    os::InstallCrashHandlers();
    // An interrupt asks the program to quit (SDL turns it into a quit event), as SIGTERM does;
    // it is no crash.
    std::signal(SIGINT, SIG_DFL);

    try
    {
        // The log opens first, so that what reading the settings finds (a file kept aside, partial
        // files of cut-short saves removed) is in it; the level the settings name follows.
        const std::string logFile = InitLogging(argc, argv, settings.PrefPath + "/qx_vevizeror.log", "", true);
        os::SetCrashLogFile(logFile);
        settings.Load();
        os::SetFullCrashDumps(settings.FullCrashDumps);
        SetLogLevel(settings.LogLevel);

        const ProgramOptions options = ParseProgramOptions(argc, argv);

        CApp app;
        try
        {
            LOG(INFO) << "Quorvex Vevizeror"
                      << " ("
                      << kProgramVersion
                      << ") started";
            Ipp::Init();
            app.Init();
            if (options.SessionGiven)
                LoadStartupSession(app.GetSlots(), settings, options.Session);
        }
        catch (const std::exception& error)
        {
            // Without the parts that failed the frame loop would only crash.
            LOG(ERROR) << error.what();
            LOG(ERROR) << "Start-up failed; exiting";
            return 1;
        }
        app.Run(options.NoCrashHandler);
        return 0;
    }
    catch (const TCLAP::ArgException& error)
    {
        LOG(ERROR) << "error: " << error.error() << " for arg " << error.argId();
        return 1;
    }
}

int main(int argc, char* argv[])
{
    // This entry is not SDL's own, so SDL is told that the program's start-up is done.
    SDL_SetMainReady();
    return SDL_main(argc, argv);
}
