// Helper program of the restart tests.
//   restart_probe restart <arguments>
//       opens descriptors and sets signal state that a new process could inherit, then restarts
//       itself with <arguments>
//   restart_probe restart-oversized <log file>
//       restarts itself with an argument longer than the system accepts, logging to <log file>
//   restart_probe [anything else]
//       with MV_PROBE_REPORT set: writes its argv, open descriptors, current folder and its
//       ignored and blocked signal masks to the file that the variable names
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Logging.h"
#include "Utils.h"

namespace
{

std::vector<int> OpenDescriptors()
{
    std::vector<int> descriptors;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return descriptors;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder))
    {
        if (entry->d_name[0] == '.')
            continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor != own)
            descriptors.push_back(descriptor);
    }
    closedir(folder);
    return descriptors;
}

// "SigIgn" and "SigBlk" lines of /proc/self/status, as "sigign <hex mask>" and "sigblk <hex mask>".
std::string SignalMasks()
{
    std::ifstream status("/proc/self/status");
    std::string masks;
    for (std::string line; std::getline(status, line);)
    {
        if (line.rfind("SigIgn:", 0) == 0)
            masks += "sigign " + line.substr(line.find_first_not_of(" \t", 7)) + "\n";
        else if (line.rfind("SigBlk:", 0) == 0)
            masks += "sigblk " + line.substr(line.find_first_not_of(" \t", 7)) + "\n";
    }
    return masks;
}

int Record(const std::string& report, int argc, char** argv)
{
    const std::vector<int> descriptors = OpenDescriptors();  // before the report is opened
    const std::string partial = report + ".partial";
    {
        std::ofstream file(partial);
        file << "cwd " << std::filesystem::current_path().string() << "\n";
        file << SignalMasks();
        for (const int descriptor : descriptors)
        {
            std::error_code unreadable;
            const auto target =
                std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), unreadable);
            file << "fd " << descriptor << " " << target.string() << "\n";
        }
        for (int i = 0; i < argc; ++i)
            file << "arg " << argv[i] << "\n";
        if (!file.flush())
            return 1;
    }
    // The test waits for the report's name, so it must appear only when complete.
    return std::rename(partial.c_str(), report.c_str()) == 0 ? 0 : 1;
}

int RestartWithInheritableState(const std::string& arguments)
{
    // Opened without close-on-exec, as a library might leave them.
    int pipeEnds[2];
    const int file = open("inherit-me", O_WRONLY | O_CREAT, 0600);
    if (file < 0 || pipe(pipeEnds) != 0 || dup2(file, 200) != 200)
        return 3;
    // Ignored and blocked signals survive exec unless the restart resets them.
    sigset_t userSignal;
    sigemptyset(&userSignal);
    sigaddset(&userSignal, SIGUSR1);
    if (signal(SIGTERM, SIG_IGN) == SIG_ERR || sigprocmask(SIG_BLOCK, &userSignal, nullptr) != 0)
        return 3;
    multiviewer::CUtils::Instance()->RestartProgram(arguments);
    return 0;
}

int RestartOversized(int argc, char** argv)
{
    multiviewer::InitLogging(argc, argv, argv[2], "info", false);
    // Linux refuses any single argument longer than 32 pages.
    multiviewer::CUtils::Instance()->RestartProgram(std::string(200000, 'x'));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "restart" && argc == 3)
        return RestartWithInheritableState(argv[2]);
    if (mode == "restart-oversized" && argc == 3)
        return RestartOversized(argc, argv);
    if (const char* report = std::getenv("MV_PROBE_REPORT"))
        return Record(report, argc, argv);
    std::fprintf(stderr, "restart_probe: unknown use\n");
    return 2;
}
