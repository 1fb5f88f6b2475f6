/*
 * Test doubles for the audio monitor. COutputLog hands out a factory whose stereo outputs record
 * each opening's sample rate and every queued block, all under one mutex. HoldOpenings makes later
 * factory calls block on a condition variable until Release, and IsOpeningHeld reports an opening
 * stuck waiting. CHandFedReceivers makes receivers with no name and records each one.
 * MonitorThreads counts this process's threads by name, and PlanarChunk builds a planar frame from
 * per-channel vectors.
 */
#include "AudioMonitorTestSupport.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace audio_monitor_test
{

class CLoggedOutput final : public IMonitorOutput
{
public:
    CLoggedOutput(COutputLog& log, int index, int sampleRate) : m_log(log), m_index(index), m_sampleRate(sampleRate) {}
    // Each opening increments m_open and this decrements it, so OpenOutputs counts the outputs
    // still alive.
    ~CLoggedOutput() override
    {
        std::lock_guard lock(m_log.m_mutex);
        --m_log.m_open;
    }
    void QueueAudio(const AudioFrame& stereo) override
    {
        // Copies the interleaved stereo samples, two per frame: 480 samples per channel give 960
        // floats.
        std::vector<float> samples(stereo.Samples, stereo.Samples + 2 * static_cast<size_t>(stereo.SamplesPerChannel));
        std::lock_guard lock(m_log.m_mutex);
        m_log.m_blocks.push_back({m_index, m_sampleRate, std::move(samples)});
    }

private:
    COutputLog& m_log;
    const int m_index;
    const int m_sampleRate;
};

MonitorOutputFactory COutputLog::Factory()
{
    // The lambda captures this, so the log must outlive every output and factory call.
    return [this](int channels, int sampleRate) -> std::unique_ptr<IMonitorOutput> {
        if (channels != 2)
            throw std::logic_error("the monitor opens stereo outputs only");
        std::unique_lock lock(m_mutex);
        // Set before waiting so IsOpeningHeld can see an opening blocked by HoldOpenings; the
        // predicate also covers spurious wakeups.
        m_waiting = true;
        m_released.wait(lock, [this] { return !m_hold; });
        m_waiting = false;
        m_openedRates.push_back(sampleRate);
        ++m_open;
        // The index is the opening's position in m_openedRates, so the first opening is 0,
        // matching Block::Output.
        return std::make_unique<CLoggedOutput>(*this, static_cast<int>(m_openedRates.size()) - 1, sampleRate);
    };
}

void COutputLog::HoldOpenings()
{
    std::lock_guard lock(m_mutex);
    m_hold = true;
}

void COutputLog::Release()
{
    {
        std::lock_guard lock(m_mutex);
        m_hold = false;
    }
    m_released.notify_all();
}

bool COutputLog::IsOpeningHeld()
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

std::vector<int> COutputLog::OpenedRates()
{
    std::lock_guard lock(m_mutex);
    return m_openedRates;
}

int COutputLog::OpenOutputs()
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

std::vector<COutputLog::Block> COutputLog::Blocks()
{
    std::lock_guard lock(m_mutex);
    return m_blocks;
}

multiviewer::CAudioMonitor::ReceiverFactory CHandFedReceivers::Factory()
{
    return [this](const std::string& name, int ndiMode) {
        auto receiver = std::make_unique<CNdiReceiver>("", ndiMode == 1, true, ndiMode == 2);
        m_made.push_back({name, ndiMode, receiver.get()});
        return receiver;
    };
}

CNdiReceiver& CHandFedReceivers::Latest(const std::string& name)
{
    // Searches from the back, so a name made twice yields its newest receiver.
    auto found = std::find_if(m_made.rbegin(), m_made.rend(), [&](const Made& made) { return made.Name == name; });
    if (found == m_made.rend())
        throw std::logic_error("no receiver was made for " + name);
    return *found->Receiver;
}

int MonitorThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks))
    {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "audio-monitor")
            ++count;
    }
    closedir(tasks);
    return count;
}

AudioFrame PlanarChunk(const std::vector<std::vector<float>>& channels, int sampleRate, int samplesPerChannel)
{
    AudioFrame chunk;
    chunk.Channels = static_cast<int32_t>(channels.size());
    chunk.SampleRate = sampleRate;
    // A negative count takes the first channel's length, so {{a,b,c},{d,e,f}} gives 3; no channels
    // give 0.
    chunk.SamplesPerChannel = samplesPerChannel >= 0 ? samplesPerChannel
                              : channels.empty()     ? 0
                                                     : static_cast<int32_t>(channels[0].size());
    // Value-initialised, so samples not supplied stay zero; the extra float keeps the allocation
    // non-empty when the count is 0.
    chunk.Samples = new float[channels.size() * static_cast<size_t>(chunk.SamplesPerChannel) + 1]();
    for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin(), channels[c].end(), chunk.Samples + c * static_cast<size_t>(chunk.SamplesPerChannel));
    return chunk;
}

}  // namespace audio_monitor_test
