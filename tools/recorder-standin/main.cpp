// recorder-standin: records an NDI source as the external recorder does, for the tests.
//   recorder-standin [-nothumbnail] -i <source> -o <file base name> [-noautostart]
// Writes <file base name>.mvrec. Reads commands on standard input, one per line: "<start/>"
// starts a recorder launched with -noautostart, "<exit/>" ends it, anything else is accepted
// and ignored; the end of input ends it too. While recording it prints
// <recording start_timecode="S" timecode="T"/> on standard output each second (100 ns units).
// As it ends, it writes how many pictures it recorded into the file that
// RECORDER_STANDIN_TAKEN_FILE names, if set. Faults for the tests: see StandinFaults.h.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "Recorder.h"
#include "RecordingFile.h"
#include "StandinFaults.h"

namespace
{

struct Options
{
    std::string source;
    std::string fileBaseName;
    bool noAutoStart = false;
};

// Every value is the next argument whatever it looks like: names may start with "-".
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    bool haveSource = false, haveFile = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "-nothumbnail")
            continue;
        if (argument == "-noautostart")
            options.noAutoStart = true;
        else if (argument == "-i" && i + 1 < argc)
            haveSource = (options.source = argv[++i], true);
        else if (argument == "-o" && i + 1 < argc)
            haveFile = (options.fileBaseName = argv[++i], true);
        else
            return std::nullopt;
    }
    if (!haveSource || !haveFile)
        return std::nullopt;
    return options;
}

void WriteArguments(const std::string& path, int argc, char** argv)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb"))
    {
        for (int i = 0; i < argc; ++i)
            std::fwrite(argv[i], 1, std::char_traits<char>::length(argv[i]) + 1, file);
        std::fclose(file);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto faults = recorder_standin::ReadFaults();
    if (!faults)
        return 2;
    if (!faults->argvFile.empty())
        WriteArguments(faults->argvFile, argc, argv);
    const auto options = ParseOptions(argc, argv);
    if (!options)
    {
        std::fprintf(stderr, "usage: recorder-standin [-nothumbnail] -i <source> -o <file base name> [-noautostart]\n");
        return 2;
    }
    if (faults->exitAtOnce)
        return 1;
    if (faults->grandchild)
        recorder_standin::LeavePipeHolderBehind();

    recorder_standin::Recorder recorder(options->source, options->fileBaseName + recorder_standin::kRecordingExtension,
                                        options->noAutoStart, *faults);
    if (!options->noAutoStart)
        recorder.StartRecording();
    for (std::string line; std::getline(std::cin, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "<start/>")
            recorder.StartRecording();
        else if (line == "<exit/>" && !faults->ignoreExit)
        {
            recorder_standin::WaitForGateOrEndOfInput(faults->exitGate);
            break;
        }
    }
    return 0;
}
