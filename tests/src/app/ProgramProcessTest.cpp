// The program as a user starts it: its command line without a display, and a run in a window on
// a private X server that ends on SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FileText.h"
#include "GuiTestContext.h"
#include "ScreenGrab.h"
#include "TempFolder.h"
#include "TopLevelWindows.h"
#include "XvfbDisplay.h"

namespace
{

using namespace std::chrono_literals;

enum class StandardOutput
{
    File,
    // A pipe whose reader went away, as when the program's output was piped into a program that
    // ended.
    PipeWithoutReader,
};

// The program in a child process with its own data folder and NDI registry, its standard output
// and error stream in files of that folder, and the display given (none when empty).
class CProgram
{
public:
    CProgram(const CTempFolder& home, std::vector<std::string> arguments, const std::string& display,
             std::vector<std::pair<std::string, std::string>> environment = {},
             StandardOutput output = StandardOutput::File)
        : m_home(home)
    {
        std::vector<std::string> argv{PROGRAM_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const std::string out = home.File("stdout");
        const std::string err = home.File("stderr");
        std::filesystem::create_directories(home.File("registry"));
        // The D-Bus library that SDL loads keeps a buffer it never frees; not the program's leak.
        const std::string suppressions = home.Write("lsan.supp", "leak:libdbus-1.so\n");
        const std::string lsanOptions = "suppressions=" + suppressions;
        // The GL driver stays loaded after the program closed its window (GuiTestContext.h).
        const std::string glDriver = SoftwareGlDriverPath();
        const char* inherited = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions = std::string(inherited ? inherited : "") + ":verify_asan_link_order=0";
        // What the test printed and has not written yet would otherwise be written again by the
        // child when it reopens its standard output.
        std::fflush(nullptr);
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
            if (!glDriver.empty())
            {
                setenv("LD_PRELOAD", glDriver.c_str(), 1);
                setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
            }
            // An empty value removes the variable.
            for (const auto& [name, value] : environment)
            {
                if (value.empty())
                    unsetenv(name.c_str());
                else
                    setenv(name.c_str(), value.c_str(), 1);
            }
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                _exit(126);
            int pipeEnds[2];
            if (output == StandardOutput::PipeWithoutReader &&
                (pipe(pipeEnds) != 0 || close(pipeEnds[0]) != 0 || dup2(pipeEnds[1], STDOUT_FILENO) < 0))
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
    // hang, not a measurement), and with a time-out of 0 only looks.
    std::optional<int> Wait(std::chrono::seconds timeout = 120s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_status)
        {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else if (std::chrono::steady_clock::now() >= deadline)
                break;
            else
                std::this_thread::sleep_for(20ms);
        }
        return m_status;
    }

    // Only while the process has not been waited for, when its id may already be another's.
    void Signal(int signal)
    {
        if (!m_status)
            kill(m_pid, signal);
    }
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
// that there is no display and how to get one, instead of running a frame loop without its parts
// or failing later on OpenGL in a window drawn into memory (where SDL falls back when it may).
TEST(ProgramStartUp, WithoutADisplaySaysSoAndHowToGetOne)
{
    struct Case
    {
        const char* name;
        const char* videoDriver;  // empty: SDL chooses
        const char* display;      // empty: not set
        std::vector<std::string> err;
    };
    const std::string howTo = "start it in a desktop session, or on a virtual X server (xvfb-run -a multiviewer)";
    const Case cases[] = {
        {"X11 alone, DISPLAY not set", "x11", "", {"error initializing sdl", "no display: DISPLAY is not set", howTo}},
        {"SDL's choice, DISPLAY not set", "", "", {"no display: DISPLAY is not set", howTo}},
        {"SDL's choice, DISPLAY naming no server",
         "",
         ":3997",
         {"no display: DISPLAY=:3997 names no display server that answers", howTo}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTempFolder home;
        CProgram program(home, {}, c.display, {{"SDL_VIDEODRIVER", c.videoDriver}});
        EXPECT_TRUE(ExitedWith(program.Wait(), 1));
        for (const std::string& text : c.err)
            EXPECT_NE(program.Err().find(text), std::string::npos) << program.Err();
        EXPECT_EQ(LogText(home).find("glew"), std::string::npos) << LogText(home);
        EXPECT_NE(LogText(home).find("INFO main.cpp: Quorvex Vevizeror (2.8) started"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(DataFolder(home) + "/settings.json"));
    }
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

// Whether the screen shows the program's first screen in the window at (10, 20): the page, the
// title bar strip along the window's top and the overview's tool bar below it.
bool OverviewShown(const ScreenPicture& screen)
{
    if (screen.Empty())
        return false;
    int textPixels = 0;
    for (int y = 20 + 40; y < 20 + 62; ++y)
    {
        for (int x = 10; x < screen.width; ++x)
            textPixels += screen.At(x, y)[0] > 150;
    }
    return screen.IsNear(5, 5, 0x000000) && screen.IsNear(15, 25, 0x1f2226) && screen.IsNear(13, 220, 0x15171a) &&
           textPixels > 100;
}

// Expects the program's overview on the display within the wait, and keeps the grab as an
// artefact under the given file name.
void ExpectOverviewShownAndKeep(const CXvfbDisplay& display, const CProgram& program, const std::string& file)
{
    ScreenPicture screen;
    EXPECT_TRUE(WaitFor([&] {
        screen = GrabScreen(display.Name(), 0, 0, 1280, 720);
        return OverviewShown(screen);
    })) << program.Err();
    if (!screen.Empty())
        SavePng(std::string(MV_TEST_ARTEFACTS) + "/" + file, screen.rgba, screen.width, screen.height);
}

// A window placement stored with an empty size would stop every start; the program opens its
// default size instead, shows its first screen and draws it, and on SIGTERM it saves where the
// window stood and ends with 0.
TEST_F(ProgramWindow, StartsShowsItsWindowAndQuitsOnSigterm)
{
    WriteSettings(R"({"FullScreen":false,"Window":{"Left":10,"Top":20,"Right":10,"Bottom":20}})");
    CProgram program(m_home, {}, m_display.Name());
    ASSERT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()); })) << program.Err();
    ExpectOverviewShownAndKeep(m_display, program, "program-window.png");
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();

    const std::string log = LogText(m_home);
    EXPECT_NE(log.find("Quorvex Vevizeror (2.8) started"), std::string::npos);
    EXPECT_NE(log.find("WARNING App.cpp: Stored window size 0x0 is empty; using 1280x720"), std::string::npos) << log;
    // No GPU here and none chosen: one line says so, and nothing of CUDA's looks like an error.
    EXPECT_NE(log.find("INFO App.cpp: no CUDA device; composing on the CPU"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_NE(Settings().find(R"("Window":{"Bottom":740,"Left":10,"Right":1290,"Top":20})"), std::string::npos)
        << Settings();
}

// Stored placements that no display can show: 64-bit arithmetic, then the default placement
// with a WARNING, instead of a start that fails for good or a window no one can see.
TEST_F(ProgramWindow, StoredPlacementThatDoesNotFitTheDisplaysGivesWayToTheDefault)
{
    const struct
    {
        const char* window;
        const char* warning;
    } cases[] = {
        {R"({"Left":0,"Top":0,"Right":100000,"Bottom":100000})", "0,0,100000,100000"},
        {R"({"Left":-2147483648,"Top":-2147483648,"Right":2147483647,"Bottom":2147483647})",
         "-2147483648,-2147483648,2147483647,2147483647"},
        {R"({"Left":5000,"Top":3000,"Right":5640,"Bottom":3360})", "5000,3000,5640,3360"},
    };
    for (const auto& c : cases)
    {
        WriteSettings(std::string(R"({"FullScreen":false,"Window":)") + c.window + "}");
        CProgram program(m_home, {}, m_display.Name());
        EXPECT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()) || program.Wait(0s); })) << program.Err();
        program.Signal(SIGTERM);
        EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << c.window << ": " << program.Err();
        EXPECT_NE(LogText(m_home).find(std::string("WARNING App.cpp: Stored window placement ") + c.warning +
                                       " does not fit the displays; using the default placement"),
                  std::string::npos)
            << LogText(m_home);
        EXPECT_NE(Settings().find(R"("Window":{"Bottom":720,"Left":0,"Right":1280,"Top":0})"), std::string::npos)
            << c.window << ": " << Settings();
    }
}

// A multiview name of 10 MB in the settings file (left there by a tool or a mistake): the
// overview lays out only the start of it, so the program shows its window and ends on SIGTERM as
// it does with a short name, and writes the name back whole. The wait is a guard against a hang:
// laying out the whole name took minutes.
TEST_F(ProgramWindow, HugeStoredNameIsShownCutAndStoredWhole)
{
    const std::string name = "huge " + std::string(size_t{10} << 20, 'n');
    WriteSettings(R"({"FullScreen":false,"Window":{"Left":10,"Top":20,"Right":1290,"Bottom":740},)"
                  R"("Vevizerors":[{"Layout":2,"Name":")" +
                  name + R"("}]})");
    CProgram program(m_home, {}, m_display.Name());
    ASSERT_TRUE(WaitFor([&] { return OverviewShown(GrabScreen(m_display.Name(), 0, 0, 1280, 720)); }))
        << program.Err();
    const auto asked = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(60s), 0)) << program.Err();
    std::cout << "ended " << std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count()
              << " s after SIGTERM\n";

    const std::string stored = Settings();
    const std::string key = R"("Name":")";
    const size_t at = stored.find(key + "huge ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(stored.compare(at + key.size(), name.size() + 1, name + "\""), 0);
}

// With its standard output a pipe that nobody reads any more, every log line fails to be
// printed; the program still runs, and ends on SIGTERM saving where its window stood.
TEST_F(ProgramWindow, RunsOnWhenItsStandardOutputHasNoReader)
{
    WriteSettings(R"({"FullScreen":false,"Window":{"Left":30,"Top":40,"Right":670,"Bottom":400}})");
    CProgram program(m_home, {}, m_display.Name(), {}, StandardOutput::PipeWithoutReader);
    ASSERT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()) || program.Wait(0s); })) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();
    EXPECT_NE(LogText(m_home).find("Quorvex Vevizeror (2.8) started"), std::string::npos);
    EXPECT_NE(Settings().find(R"("Window":{"Bottom":400,"Left":30,"Right":670,"Top":40})"), std::string::npos)
        << Settings();
}

// A GPU render device kept in the settings, on a machine where CUDA does not start: the program
// says so and composes on the CPU.
TEST_F(ProgramWindow, StartUpSessionFillsItsSlotsAndAMissingOneKeepsTheSavedSlots)
{
    WriteSettings(R"({"RenderDevice":1,"Vevizerors":[{"Layout":1,"Name":"saved one"}]})");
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
        ASSERT_TRUE(WaitFor([&] {
            const std::string log = LogText(m_home);
            return log.find("Loaded session studio") != std::string::npos &&
                   log.find("MW (from session) running") != std::string::npos;
        })) << program.Err();
        program.Signal(SIGTERM);
        EXPECT_TRUE(ExitedWith(program.Wait(), 0));
        EXPECT_NE(Settings().find(R"("Name":"from session")"), std::string::npos) << Settings();
    }
    const std::string log = LogText(m_home);
    EXPECT_NE(log.find("ERROR Cuda.cpp: CUDA initialization failed: "), std::string::npos) << log;
    EXPECT_NE(
        log.find("WARNING RenderDevice.cpp: Render device 1 needs CUDA, which did not start; composing on the CPU"),
        std::string::npos)
        << log;
}

// A session named on the command line whose file is a named pipe that nobody writes: the load
// fails at once, and the program shows its first screen and ends on SIGTERM.
TEST_F(ProgramWindow, StartUpSessionThatIsANamedPipeFailsAndTheWindowAnswers)
{
    WriteSettings(R"({"FullScreen":false,"Window":{"Left":10,"Top":20,"Right":1290,"Bottom":740}})");
    std::filesystem::create_directories(DataFolder(m_home) + "/sessions");
    ASSERT_EQ(mkfifo((DataFolder(m_home) + "/sessions/piped.json").c_str(), 0600), 0);
    CProgram program(m_home, {"--session", "piped"}, m_display.Name());
    ASSERT_TRUE(WaitFor([&] {
        return LogText(m_home).find("Loading of session piped failed.") != std::string::npos || program.Wait(0s);
    })) << program.Err();
    ExpectOverviewShownAndKeep(m_display, program, "program-session-pipe.png");
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();
}

// Files in the data folder that only look like temporary files, two days old, are the user's:
// a start leaves every one where it was. A partial file that a save cut short by a crash left
// is removed, and that, like an unreadable settings file kept aside, is told in the log file.
TEST_F(ProgramWindow, AStartLeavesTheUsersFilesWhereTheyWere)
{
    const std::vector<std::pair<std::string, std::string>> usersFiles{
        {"settings.json.backup", R"({"Vevizerors":[{"Name":"my backup"}]})"},
        {"sessions/studio.json.sunday", R"({"Vevizerors":[{"Name":"sunday"}]})"},
        {"sessions/notes.json.before", "notes"},
    };
    const std::string data = DataFolder(m_home) + "/";
    const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * 24 * 3600, 0}, {time(nullptr) - 2 * 24 * 3600, 0}};
    for (const auto& [name, content] : usersFiles)
    {
        m_home.Write("Quorvex Vevizeror/" + name, content);
        ASSERT_EQ(utimensat(AT_FDCWD, (data + name).c_str(), twoDaysAgo, 0), 0) << name;
    }
    m_home.Write("Quorvex Vevizeror/sessions/.partial-Ab12Cd", R"({"Vevizerors":[{"Na)");
    WriteSettings("not json");

    CProgram program(m_home, {}, m_display.Name());
    ASSERT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()) || program.Wait(0s); })) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();

    for (const auto& [name, content] : usersFiles)
    {
        EXPECT_EQ(ReadTextFile(data + name), content) << name;
        struct stat status{};
        EXPECT_EQ(stat((data + name).c_str(), &status), 0) << name;
        EXPECT_EQ(status.st_mtime, twoDaysAgo[1].tv_sec) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(data + "sessions/.partial-Ab12Cd"));
    EXPECT_EQ(ReadTextFile(data + "settings.json.bad"), "not json");
    const std::string log = LogText(m_home);
    EXPECT_NE(log.find("INFO Settings.cpp: Removed 1 partial file(s) of saves that were cut short in " + data +
                       "/sessions"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("WARNING Settings.cpp: Settings file " + data + "settings.json cannot be read; kept as " +
                       data + "settings.json.bad, using defaults"),
              std::string::npos)
        << log;
}

// A log file that is a named pipe nobody reads held the start in its open for ever: the window
// shows, the lines go to standard output, the first of them saying why, and the pipe is left as
// it is. The wait is the usual guard against a hang; the time the window took is printed.
TEST_F(ProgramWindow, ALogFileThatIsANamedPipeLeavesTheLinesOnStandardOutput)
{
    WriteSettings(R"({"FullScreen":false,"Window":{"Left":10,"Top":20,"Right":1290,"Bottom":740}})");
    // The data folder's path ends in a separator, and the log file's name is put after another.
    const std::string log = DataFolder(m_home) + "//qx_vevizeror.log";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    CProgram program(m_home, {}, m_display.Name());
    ASSERT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()) || program.Wait(0s); })) << program.Err();
    std::cout << "window shown " << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
              << " s after the start\n";
    ExpectOverviewShownAndKeep(m_display, program, "program-log-pipe.png");
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();
    const std::string out = program.Out();
    EXPECT_NE(out.find("WARNING Logging.cpp: Log file " + log + " is a named pipe; logging to standard output only"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("INFO main.cpp: Quorvex Vevizeror (2.8) started"), std::string::npos) << out;
    struct stat status{};
    EXPECT_TRUE(stat(log.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
}

// A registry folder of the network video layer that another user owns (as one in /tmp may be,
// made there first), which stops the program's start.
std::string RegistryFolderOfAnotherUser(const CTempFolder& home)
{
    // Root may give the folder away; anyone else finds the root folder owned by another.
    const std::string taken = home.File("taken");
    std::filesystem::create_directory(taken);
    return chown(taken.c_str(), 65534, 65534) == 0 ? taken : "/";
}

// Whether a process of the program is still running: the program's own, or one it started,
// which inherited the program's data folder in its environment.
bool ProgramProcessLeft(const CTempFolder& home)
{
    const std::string entry = std::string(1, '\0') + "XDG_DATA_HOME=" + home.Path() + '\0';
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error))
    {
        // A process that has ended, a zombie included, shows an empty environment.
        if ((std::string(1, '\0') + ReadTextFile(process.path() / "environ")).find(entry) != std::string::npos)
            return true;
    }
    return false;
}

// The folder refused, why and how to choose another are said on standard error, in the log
// beside the line that ends the start, and in a message box over the window; the program ends
// with 1 once the box is closed.
TEST(ProgramStartUp, ARegistryFolderOfAnotherUserIsNamedWithWhyAndHowToChooseAnother)
{
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{3840, 2160}})
    {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        CXvfbDisplay display(width, height);
        CTempFolder home;
        const std::string taken = RegistryFolderOfAnotherUser(home);
        CProgram program(home, {}, display.Name(), {{"NDI_LAYER_DIR", taken}});
        ASSERT_TRUE(WaitFor([&] { return TopLevelWindowShown(display.Name(), "Error") || program.Wait(0s); }))
            << program.Err();
        const ScreenPicture screen = GrabScreen(display.Name(), 0, 0, width, height);
        if (!screen.Empty())
            SavePng(std::string(MV_TEST_ARTEFACTS) + "/program-registry-refused-" + size + ".png", screen.rgba,
                    screen.width, screen.height);
        EXPECT_TRUE(CloseTopLevelWindow(display.Name(), "Error"));
        EXPECT_TRUE(ExitedWith(program.Wait(), 1)) << program.Err();

        const std::string refused = "the registry folder " + taken + " is refused: it belongs to user id ";
        const std::string howTo = "choose another with NDI_LAYER_DIR";
        EXPECT_NE(program.Err().find("NDI layer: " + refused), std::string::npos) << program.Err();
        EXPECT_NE(program.Err().find(howTo), std::string::npos) << program.Err();
        const std::string log = LogText(home);
        EXPECT_NE(log.find("ERROR NdiFinder.cpp: NDI layer: " + refused), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR NdiFinder.cpp: Failed to initialilze ndi finder. Exiting."), std::string::npos)
            << log;
    }
}

// The box of a refused registry folder waits for a user, whom an unattended start (a kiosk, a
// service) does not have: SIGTERM and SIGINT end the program with 1 while the box is up, and
// after any of them, SIGKILL included, nothing of the program is left, its box neither on the
// display nor as a process. The waits are guards against a hang; the time taken is printed.
TEST(ProgramStartUp, ARegistryFolderBoxGoesWithTheProgramOnASignal)
{
    for (const int signal : {SIGTERM, SIGINT, SIGKILL})
    {
        SCOPED_TRACE(sigabbrev_np(signal));
        CXvfbDisplay display(1280, 720);
        CTempFolder home;
        CProgram program(home, {}, display.Name(), {{"NDI_LAYER_DIR", RegistryFolderOfAnotherUser(home)}});
        ASSERT_TRUE(WaitFor([&] { return TopLevelWindowShown(display.Name(), "Error") || program.Wait(0s); }))
            << program.Err();
        // The program's processes are seen while it runs.
        EXPECT_TRUE(ProgramProcessLeft(home));
        const auto asked = std::chrono::steady_clock::now();
        program.Signal(signal);
        const std::optional<int> status = program.Wait(60s);
        const std::chrono::duration<double> ended = std::chrono::steady_clock::now() - asked;
        if (signal == SIGKILL)
            EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
        else
            EXPECT_TRUE(ExitedWith(status, 1)) << program.Err();
        EXPECT_TRUE(
            WaitFor([&] { return !TopLevelWindowShown(display.Name(), "Error") && !ProgramProcessLeft(home); }, 60s));
        const std::chrono::duration<double> gone = std::chrono::steady_clock::now() - asked;
        // Written before the box was shown, so that no way of ending it loses the reason.
        EXPECT_NE(LogText(home).find("ERROR NdiFinder.cpp: Failed to initialilze ndi finder. Exiting."),
                  std::string::npos)
            << LogText(home);
        std::cout << "SIG" << sigabbrev_np(signal) << ": the program ended " << ended.count()
                  << " s after the signal, the last of it and its box went " << gone.count() << " s after it\n";
    }
}

// With a CUDA device the GPU render device kept in the settings takes effect: the device is
// chosen and nothing warns. Needs the emulated runtime, whose devices a test can make.
TEST_F(ProgramWindow, GpuRenderDeviceTakesEffectWithACudaDevice)
{
    if (MV_CUDA_REAL)
        GTEST_SKIP() << "the real CUDA runtime finds no device here";
    WriteSettings(R"({"RenderDevice":1})");
    CProgram program(m_home, {}, m_display.Name(), {{"MV_CUEMU_DEVICES", "8.6:28:1800000"}});
    ASSERT_TRUE(WaitFor([&] { return LogText(m_home).find("CUDA initialized.") != std::string::npos; }))
        << program.Err();
    ASSERT_TRUE(WaitFor([&] { return WindowShown(m_display.Name()); })) << program.Err();
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();
    const std::string log = LogText(m_home);
    EXPECT_NE(log.find("INFO Cuda.cpp: CUDA initialized. Compute capability 8.6"), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING RenderDevice.cpp"), std::string::npos) << log;
}

// With a CUDA device, a multiview of the settings is composed on the GPU into a texture of the
// GUI's, and the program still ends cleanly, the compositor going before the GUI it draws into.
TEST_F(ProgramWindow, GpuRenderDeviceComposesTheMultiviewsIntoTheGuisTextures)
{
    if (MV_CUDA_REAL)
        GTEST_SKIP() << "the real CUDA runtime finds no device here";
    WriteSettings(R"({"RenderDevice":1,"Vevizerors":[{"Layout":5,"Name":"gpu slot"}]})");
    CProgram program(m_home, {}, m_display.Name(), {{"MV_CUEMU_DEVICES", "7.5:40:1500000"}});
    ASSERT_TRUE(WaitFor([&] { return LogText(m_home).find("MW GPU (gpu slot) running.") != std::string::npos; }))
        << program.Err();
    program.Signal(SIGTERM);
    EXPECT_TRUE(ExitedWith(program.Wait(), 0)) << program.Err();
    const std::string log = LogText(m_home);
    EXPECT_NE(log.find("INFO MultiTransmitterGpu.cpp: MW GPU (gpu slot) shows its picture in slot 0 of the GUI"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("MW (gpu slot) running"), std::string::npos) << "no CPU compositor";
}

}  // namespace
