#include <gtest/gtest.h>

#include "App.h"
#include "LogLines.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "TempFolder.h"

#include <ctime>
#include <filesystem>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace multiviewer
{
namespace
{

std::time_t TodayAt(int hour)
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    parts.tm_hour = hour;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

struct RestartCase
{
    bool noCrashHandler;
    const char* expectedArguments;
};

void PrintTo(const RestartCase& restart, std::ostream* out)
{
    *out << (restart.noCrashHandler ? "with --no-crash-handler" : "without --no-crash-handler");
}

class AppRestart : public ::testing::TestWithParam<RestartCase>
{};

// A loop whose calendar clock moves a second every turn, from two seconds before the scheduled
// restart: the restart comes in the first turn past that second, once, and the new process
// gets "--no-crash-handler" exactly when this one was started with it.
TEST_P(AppRestart, FiresOnlyAfterItsTimeAndPassesTheSwitchOn)
{
    CTempFolder folder;
    CSettings settings(folder.Path());
    settings.RestartSchedule = "0 0 3 * * *";
    const std::time_t restartAt = TodayAt(3);
    std::time_t now = restartAt - 2;
    std::vector<std::time_t> readings;
    std::vector<std::string> restarts;
    CRunawayClock clock;

    AppSeams seams;
    seams.Clock = &clock;
    seams.Now = [&] {
        readings.push_back(now);
        return now++;
    };
    seams.Restart = [&](const std::string& arguments) { restarts.push_back(arguments); };
    CApp app(settings, seams);
    app.InitNextRestart();
    EXPECT_EQ(app.GetNextRestart(), restartAt);

    QuitRequested = false;
    CLogLines log;
    app.Run(GetParam().noCrashHandler);
    EXPECT_EQ(restarts, std::vector<std::string>{GetParam().expectedArguments});
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings.back(), restartAt + 1);
    int restartingLines = 0;
    for (const std::string& line : log.Lines())
        restartingLines += line == "INFO Restarting";
    EXPECT_EQ(restartingLines, 1);
}

INSTANTIATE_TEST_SUITE_P(Switch, AppRestart,
                         ::testing::Values(RestartCase{true, "--no-crash-handler"}, RestartCase{false, ""}));

// A save that another thread asked for is made by the frame loop.
TEST(AppRun, SavesWhatOtherThreadsAskedFor)
{
    CTempFolder folder;
    CSettings settings(folder.Path());
    CRunawayClock clock;
    AppSeams seams;
    seams.Clock = &clock;
    int turns = 0;
    seams.Now = [&] {
        if (++turns == 3)
            QuitRequested = true;
        return std::time(nullptr);
    };
    CApp app(settings, seams);
    settings.RequestSave();
    QuitRequested = false;
    app.Run(false);
    EXPECT_TRUE(std::filesystem::exists(folder.File("settings.json")));
}

}  // namespace
}  // namespace multiviewer
