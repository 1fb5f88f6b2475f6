// The program as a user starts it: its command line without a display, and a run in a window on
// a private X server that ends on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "TempFolder.h"
#include "XvfbDisplay.h"

namespace
{

using namespace std::chrono_literals;

// The program in a child process with its own data folder and NDI registry, its standard output
// and error stream in files of that folder, and the display given (none when empty).
class CProgram
{
public:
    CProgram(const CTempFolder& home, std::vector<std::string> arguments, const std::string& display) : m_home(home)
    {
        std::vector<std::string> argv{PROGRAM_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string out = home.File("stdout");
        const std::string err = home.File("stderr");
        std::filesystem::create_directories(home.File("registry"));
        // The D-Bus library that SDL loads keeps a buffer it never frees; not the program's leak.
        const std::string suppressions = home.Write("lsan.supp", "leak:libdbus-1.so\n");
        const std::string lsanOptions = "suppressions=" + suppressions;
        m_pid = fork();
        if (m_pid == 0)
        {
            setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
            setenv("NDI_LAYER_DIR", home.File("registry").c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // The X11 driver alone: without a display there is no other to fall back to.
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("LP_NUM_THREADS", "0", 0);
            setenv("LSAN_OPTIONS", lsanOptions.c_str(), 1);
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                _exit(126);
            std::vector<char*> pointers;
            for (std::string& argument : argv)
                pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
    }

    ~CProgram()
    {
        if (m_pid > 0 && !m_status)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The exit status once the process has ended; waits at most the time-out (a guard against a
    // hang, not a measurement).
    std::optional<int> Wait(std::chrono::seconds timeout = 120s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_status && std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else
                std::this_thread::sleep_for(20ms);
        }
        return m_status;
    }

    void Signal(int signal) { kill(m_pid, signal); }
    std::string Out() const { return ReadTextFile(m_home.File("stdout")); }
    std::string Err() const { return ReadTextFile(m_home.File("stderr")); }

private:
    const CTempFolder& m_home;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

bool ExitedWith(std::optional<int> status, int code)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string DataFolder(const CTempFolder& home)
{
    return home.File("Quorvex Vevizeror");
}

std::string LogText(const CTempFolder& home)
{
    return ReadTextFile(DataFolder(home) + "/qx_vevizeror.log");
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = 120s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The command line is answered before any window is opened, so no display is needed.
TEST(ProgramCommandLine, AnsweredWithoutADisplay)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {{"--version"}, 0, "2.8", ""},
        {{"--help"}, 0, "--session <string>", ""},
        {{"--no-such-switch"}, 1, "", "PARSE ERROR"},
    };
    for (const Case& run : cases)
    {
        CTempFolder home;
        CProgram program(home, run.arguments, "");
        EXPECT_TRUE(ExitedWith(program.Wait(), run.exitCode)) << run.arguments[0];
        EXPECT_NE(program.Out().find(run.out), std::string::npos) << run.arguments[0] << ": " << program.Out();
        EXPECT_NE(program.Err().find(run.err), std::string::npos) << run.arguments[0] << ": " << program.Err();
        EXPECT_EQ(LogText(home).find("started"), std::string::npos) << run.arguments[0];
    }
}

// Without a display the window cannot open: the start-up stops there with exit code 1 and says
// why, instead of running a frame loop without its parts.
TEST(ProgramStartUp, FailedStartUpEndsWithExitCodeOne)
{
    CTempFolder home;
    CProgram program(home, {}, "");
    EXPECT_TRUE(ExitedWith(program.Wait(), 1));
    EXPECT_NE(program.Err().find("error initializing sdl"), std::string::npos) << program.Err();
    EXPECT_NE(LogText(home).find("INFO main.cpp: Quorvex Vevizeror (2.8) started"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(DataFolder(home) + "/settings.json"));
}

bool WindowShown(const std::string& display)
{
    const std::string command =
        "xwininfo -display " + display + " -root -tree 2>/dev/null | grep -q 'Quorvex Vevizeror'";
    return std::system(command.c_str()) == 0;
}

class ProgramWindow : public ::testing::Test
{
protected:
    CXvfbDisplay m_display{1280, 720};
    CTempFolder m_home;

    void WriteSettings(const std::string& json) const { m_home.Write("Quorvex Vevizeror/settings.json", json); }
    std::string Settings() const { return ReadTextFile(DataFolder(m_home) + "/settings.json"); }
};

// A window placement stored with an empty size would stop every start; the program opens its
// default size instead, and on SIGTERM it saves where the window stood and ends with 0.
TEST_F(ProgramWindow, StartsShowsItsWindowAndQuitsOnSigterm)
{
    WriteSettings(R"({"FullScreen":false,"Window":{"Left":10,"Top":20,"Right":10,"Bottom":20}})");
    CProgram program(m_home, {}, m_display.Name());
    ASSERT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()); })) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();

    const std::string log = LogText(m_home);
    EXPECT_NE(log.find("Quorvex Vevizeror (2.8) started"), std::string::npos);
    EXPECT_NE(log.find("WARNING App.cpp: Stored window size 0x0 is empty; using 1280x720"), std::string::npos) << log;
    EXPECT_NE(Settings().find(R"("Window":{"Bottom":740,"Left":10,"Right":1290,"Top":20})"), std::string::npos)
        << Settings();
}

TEST_F(ProgramWindow, StartUpSessionFillsItsSlotsAndAMissingOneKeepsTheSavedSlots)
{
    WriteSettings(R"({"Vevizerors":[{"Layout":1,"Name":"saved one"}]})");
    m_home.Write("Quorvex Vevizeror/sessions/studio.json", R"({"Vevizerors":[{"Layout":2,"Name":"from session"}]})");
    {
        CProgram program(m_home, {"--session", "nothere"}, m_display.Name());
        ASSERT_TRUE(WaitFor([&] {
            return LogText(m_home).find("Loading of session nothere failed.") != std::string::npos;
        })) << program.Err();
        program.Signal(SIGTERM);
        EXPECT_TRUE(ExitedWith(program.Wait(), 0));
        EXPECT_NE(LogText(m_home).find("ERROR SessionLoading.cpp: Loading of session nothere failed."),
                  std::string::npos);
        EXPECT_NE(Settings().find(R"("Name":"saved one")"), std::string::npos) << Settings();
    }
    {
        CProgram program(m_home, {"--session", "studio"}, m_display.Name());
        ASSERT_TRUE(WaitFor([&] { return LogText(m_home).find("Loaded session studio") != std::string::npos; }))
            << program.Err();
        program.Signal(SIGTERM);
        EXPECT_TRUE(ExitedWith(program.Wait(), 0));
        EXPECT_NE(Settings().find(R"("Name":"from session")"), std::string::npos) << Settings();
    }
}

}  // namespace
