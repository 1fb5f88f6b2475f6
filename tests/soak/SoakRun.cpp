// A long run of the program in its window on a private X server, under churning network sources,
// with its memory, threads and open files sampled as it goes (scripts/soak runs it; it is no
// part of the test command).
//
// Environment: MV_SOAK_MINUTES (default 10), MV_SOAK_SEED (default 1), MV_SOAK_CSV (the samples;
// default soak.csv in the working folder). Runs of 10 minutes or more are judged at the end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AppTest.h"
#include "NdiTestSupport.h"
#include "SoakVerdict.h"
#include "VevizerorSettings.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSourceCount = 24;
constexpr double kSampleSeconds = 5;
constexpr double kChurnSeconds = 10;

int EnvironmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// What the process holds now, from /proc.
SoakSample SampleProcess(double seconds)
{
    SoakSample sample;
    sample.Seconds = seconds;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
    {
        if (line.rfind("VmRSS:", 0) == 0)
            sample.ResidentMiB = std::atof(line.c_str() + 6) / 1024.0;
        else if (line.rfind("Threads:", 0) == 0)
            sample.Threads = std::atoi(line.c_str() + 8);
    }
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++sample.OpenFiles;
    return sample;
}

class Soak : public CAppTest
{
protected:
    // A test-pattern source with audio and tally under the name; its full name once published.
    std::string Publish(const std::string& name)
    {
        auto source = StartTestSource({"-n", name, "--width", "320", "--height", "180", "--fps", "25", "--audio",
                                       "--pattern", "moving", "--tally", "0=program,50=preview,100=off,150=both"});
        const std::string ready = source->WaitForLine("ready ", 30s);
        m_running[name] = std::move(source);
        return ready.empty() ? "" : ready.substr(6);
    }

    // One source stops, another starts: half of the time under a name that stopped before.
    void Churn()
    {
        auto stopping = m_running.begin();
        std::advance(stopping, std::uniform_int_distribution<size_t>(0, m_running.size() - 1)(m_random));
        m_stopped.push_back(stopping->first);
        m_running.erase(stopping);
        std::string name;
        if (m_stopped.size() > 1 && std::bernoulli_distribution(0.5)(m_random))
        {
            const size_t revived = std::uniform_int_distribution<size_t>(0, m_stopped.size() - 2)(m_random);
            name = m_stopped[revived];
            m_stopped.erase(m_stopped.begin() + static_cast<long>(revived));
        }
        else
        {
            name = "SOAK NEW " + std::to_string(++m_newNames);
        }
        Publish(name);
    }

    // The editor of a slot opened, its source list refreshed and the editor left.
    void RefreshEditor(int slot)
    {
        App().EditVevizeror(slot);
        Turn();
        ClickOn("btn-refresh");
        Turn();
        ClickOn("btn-cancel");
        Turn();
        App().ShowOverview();
    }

    // Every screen of the run once before the clock starts, so that what a screen makes on its
    // first showing (textures, glyphs at its sizes, audio buffers) is in the baseline and not
    // taken for growth.
    void WarmUp()
    {
        for (int slot = 0; slot < 6; ++slot)
        {
            App().ShowFullscreen(slot);
            Turn(25);
            App().ShowOverview();
            Turn();
            RefreshEditor(slot);
        }
    }

    // The sources running now back to the set that ran then: those started since stop, those
    // stopped since start again under their names.
    void RestoreSources(const std::set<std::string>& names)
    {
        for (auto it = m_running.begin(); it != m_running.end();)
            it = names.contains(it->first) ? std::next(it) : m_running.erase(it);
        for (const std::string& name : names)
        {
            if (!m_running.contains(name))
            {
                std::erase(m_stopped, name);
                Publish(name);
            }
        }
    }

    std::set<std::string> RunningNames() const
    {
        std::set<std::string> names;
        for (const auto& [name, source] : m_running)
            names.insert(name);
        return names;
    }

    // Six multiviews of every layout with sources, clocks, empty cells and a source that never
    // appears.
    void SetMultiviews(const std::vector<std::string>& full)
    {
        const int layouts[] = {1, 2, 3, 4, 5, 3};
        size_t next = 0;
        for (int slot = 0; slot < 6; ++slot)
        {
            VevizerorSettings& record = Settings().Vevizerors[static_cast<size_t>(slot)];
            record = VevizerorSettings(layouts[slot]);
            record.Name = "soak " + std::to_string(slot + 1);
            for (size_t cell = 0; cell < record.Sources.size(); ++cell)
            {
                std::string& source = record.Sources[cell].SourceName;
                if (cell % 7 == 3)
                    source = cell % 2 ? "CLOCK 12h" : "CLOCK 24h";
                else if (cell % 7 == 5)
                    source = "";
                else if (cell == 6)
                    source = "NOWHERE (missing)";
                else
                    source = full[next++ % full.size()];
                record.Sources[cell].ShowAudioMeter = true;
                record.Sources[cell].ShowTallyIndicator = true;
                record.Sources[cell].ShowSourceName = true;
            }
        }
    }

    std::mt19937 m_random{static_cast<unsigned>(EnvironmentNumber("MV_SOAK_SEED", 1))};
    std::map<std::string, std::unique_ptr<ndi_test::ToolProcess>> m_running;
    std::vector<std::string> m_stopped;
    int m_newNames = 0;
};

TEST_F(Soak, RunsSteady)
{
    const int minutes = EnvironmentNumber("MV_SOAK_MINUTES", 10);
    const char* csvPath = std::getenv("MV_SOAK_CSV");
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::vector<std::string> full;
    for (int i = 1; i <= kSourceCount; ++i)
    {
        const std::string name = "SOAK " + std::string(i < 10 ? "0" : "") + std::to_string(i);
        full.push_back(Publish(name));
        ASSERT_FALSE(full.back().empty()) << name << " was not published";
    }
    SetMultiviews(full);
    Start();
    WarmUp();

    std::ofstream csv(csvPath && *csvPath ? csvPath : "soak.csv");
    csv << "seconds,resident_mib,threads,open_files\n";
    std::vector<SoakSample> samples;
    const auto record = [&](double seconds) {
        samples.push_back(SampleProcess(seconds));
        const SoakSample& s = samples.back();
        csv << s.Seconds << "," << s.ResidentMiB << "," << s.Threads << "," << s.OpenFiles << std::endl;
    };
    const SoakLimits limits;
    std::set<std::string> baselineSources;
    const Clock::time_point begin = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    double nextSample = 0, nextChurn = kChurnSeconds / 2;
    int editedMinute = -1;
    for (;;)
    {
        const double seconds = elapsed();
        if (seconds >= minutes * 60.0 + 1)
            break;
        if (seconds >= nextSample)
        {
            record(seconds);
            if (baselineSources.empty() && seconds >= limits.BaselineSeconds)
                baselineSources = RunningNames();
            // A turn that took long (start-up, a source's start) skips the samples it missed.
            nextSample = (std::floor(seconds / kSampleSeconds) + 1) * kSampleSeconds;
        }
        if (seconds >= nextChurn)
        {
            Churn();
            nextChurn = (std::floor(seconds / kChurnSeconds) + 1) * kChurnSeconds + kChurnSeconds / 2;
        }
        // Each minute: the overview, 20 s of one slot full screen, the editor's list refreshed.
        const int minute = static_cast<int>(seconds / 60);
        const double second = seconds - minute * 60.0;
        const bool fullscreenDue = second >= 20 && second < 40;
        if (fullscreenDue && !App().IsFullscreenViewActive())
            App().ShowFullscreen(minute % 6);
        else if (!fullscreenDue && App().IsFullscreenViewActive())
            App().ShowOverview();
        if (second >= 45 && editedMinute != minute)
        {
            editedMinute = minute;
            RefreshEditor(minute % 6);
        }
        Turn();
    }

    if (minutes < 10)
    {
        std::cout << "A run of " << minutes << " minutes is not judged; the samples are in the CSV.\n";
        return;
    }
    // The churn leaves another set of sources running than at the baseline, and the connections
    // to them are open files. With the baseline's sources back and connected again, the program
    // must hold what it held then.
    if (App().IsFullscreenViewActive())
        App().ShowOverview();
    RestoreSources(baselineSources);
    // The connections come back and the churned ones' teardowns end in their own time, which a
    // busy machine stretches: the run turns on until the counts are the baseline's again, for
    // two minutes at most; what it still holds then, it kept.
    const auto baseline = std::find_if(samples.begin(), samples.end(),
                                       [&](const SoakSample& s) { return s.Seconds >= limits.BaselineSeconds; });
    ASSERT_NE(baseline, samples.end()) << "no sample at the baseline";
    const SoakSample held = *baseline;
    const auto backToTheBaseline = [&] {
        const SoakSample now = SampleProcess(elapsed());
        return now.Threads == held.Threads && now.OpenFiles == held.OpenFiles;
    };
    const double settled = elapsed() + kChurnSeconds, giveUp = settled + 120;
    while (elapsed() < settled || (elapsed() < giveUp && !backToTheBaseline()))
        Turn();
    record(elapsed());
    const SoakVerdict verdict = JudgeSoak(samples, limits);
    for (const std::string& failure : verdict.Failures)
        ADD_FAILURE() << failure;
    std::cout << (verdict.Passed ? "The run held steady.\n" : "The run did not hold steady.\n");
}

}  // namespace
}  // namespace multiviewer
