// The audio monitor under churn, for the ThreadSanitizer build: four network sources with audio,
// speaker clicks and routing changes every GUI turn, the multiview's record replaced every second
// and its routes applied again, and sources that vanish from the network and come back. The
// sanitizer fails the run on any race or lock-order inversion; the test checks that monitoring
// still works afterwards.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AudioMonitor.h"
#include "AudioMonitorTestSupport.h"
#include "PipelineTestSupport.h"
#include "VevizerorSettings.h"

namespace multiviewer
{
namespace
{

using audio_monitor_test::COutputLog;
using pipeline_test::CTestSource;
using pipeline_test::WaitUntil;

#if defined(__SANITIZE_THREAD__)
constexpr auto kSoakTime = std::chrono::seconds(60);
#else
// The other builds look for memory faults, which the first seconds of churn already reach.
constexpr auto kSoakTime = std::chrono::seconds(10);
#endif
constexpr auto kTurn = std::chrono::milliseconds(16);
constexpr int kSources = 4;

class CChurningSources
{
public:
    CChurningSources()
    {
        for (int i = 0; i < kSources; ++i)
            Publish(i);
        m_names.resize(kSources);
        for (int i = 0; i < kSources; ++i)
            m_names[i] = m_sources[i]->FullName();
    }

    // One source gone at a time, each for a second, in turn.
    void Churn(int second)
    {
        const int vanishing = (second / 2) % kSources;
        if (second % 2 == 0)
            m_sources[vanishing].reset();
        else
            Publish(vanishing);
    }
    void PublishAll()
    {
        for (int i = 0; i < kSources; ++i)
        {
            if (!m_sources[i])
                Publish(i);
        }
    }
    const std::string& Name(int source) const { return m_names[source]; }

private:
    void Publish(int i)
    {
        m_sources[i] = std::make_unique<CTestSource>("SOAK " + std::to_string(i));
        m_sources[i]->SetAudio(48000, {0.5f, 0.25f, 0.125f});
    }

    std::array<std::unique_ptr<CTestSource>, kSources> m_sources;
    std::vector<std::string> m_names;
};

// The multiview record as the GUI thread replaces it: a changed copy takes the place of the old.
std::unique_ptr<VevizerorSettings> ReplacedRecord(const VevizerorSettings& live, std::mt19937& random)
{
    auto copy = std::make_unique<VevizerorSettings>(live);
    for (SourceSettings& source : copy->Sources)
    {
        source.AudioMixLeft = random() & 0xff;
        source.AudioMixRight = random() & 0xff & ~source.AudioMixLeft;
    }
    return copy;
}

TEST(AudioMonitorSoak, ClicksRoutesAndVanishingSourcesWhileAudioFlows)
{
    CChurningSources sources;
    COutputLog outputs;
    CAudioMonitor monitor(outputs.Factory());
    auto record = std::make_unique<VevizerorSettings>(2);
    record->Sources.resize(kSources);
    std::mt19937 random(38);
    const auto applyRoutes = [&] {
        for (int i = 0; i < kSources; ++i)
            monitor.SetRoute(i, {record->Sources[i].AudioMixLeft, record->Sources[i].AudioMixRight});
    };
    const auto click = [&](int source, bool shift) {
        if (monitor.ApplySpeakerClick(source, shift))
            monitor.Monitor(source, sources.Name(source), static_cast<int>(random() % 3),
                            {record->Sources[source].AudioMixLeft, record->Sources[source].AudioMixRight});
    };

    monitor.Start();
    const auto start = std::chrono::steady_clock::now();
    auto nextSecond = start + std::chrono::seconds(1);
    // The churn lasts its time and then on until an output has played audio during it, which a
    // busy machine may hold back; the added minute only ends a hang.
    bool played = false;
    const auto churning = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return elapsed < kSoakTime || (!played && elapsed < kSoakTime + std::chrono::minutes(1));
    };
    for (int second = 0; churning();)
    {
        click(static_cast<int>(random() % kSources), random() % 2 == 0);
        const int routed = static_cast<int>(random() % kSources);
        monitor.SetRoute(routed, {static_cast<uint32_t>(random()), static_cast<uint32_t>(random())});
        if (std::chrono::steady_clock::now() >= nextSecond)
        {
            record = ReplacedRecord(*record, random);
            applyRoutes();
            sources.Churn(second++);
            nextSecond += std::chrono::seconds(1);
            played = played || !outputs.Blocks().empty();
        }
        std::this_thread::sleep_for(kTurn);
    }
    EXPECT_TRUE(played) << "no output played audio while the sources churned";

    // After all that, a fresh start monitors every source, and each plays on an output of its own.
    sources.PublishAll();
    monitor.Start();
    for (int i = 0; i < kSources; ++i)
        click(i, true);
    EXPECT_EQ(monitor.MonitoredSources(), (std::vector<int>{0, 1, 2, 3}));
    const size_t openedBefore = outputs.OpenedRates().size();
    EXPECT_TRUE(WaitUntil([&] { return outputs.OpenedRates().size() >= openedBefore + kSources; }));
    monitor.Stop();
    EXPECT_EQ(outputs.OpenOutputs(), 0);
}

}  // namespace
}  // namespace multiviewer
