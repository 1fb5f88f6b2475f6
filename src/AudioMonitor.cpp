/*
 * Plays the audio of monitored sources on a thread of its own. Callers change a map from source to
 * receiver and route under m_mutex. On each pass, Run takes at most one chunk per monitored
 * source, mixes it to stereo by its route and queues it on an output of that source, and rests
 * when nothing came. Receivers that leave the map are destroyed after the lock is released.
 */
#include "AudioMonitor.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "NdiReceiver.h"

namespace multiviewer
{
namespace
{

constexpr std::chrono::milliseconds kIdlePause{10};

std::unique_ptr<CNdiReceiver> MakeNetworkReceiver(const std::string& receiveName, int ndiMode)
{
    // ndiMode 1 sets the second argument and 2 sets the fourth; any other value leaves both false.
    return std::make_unique<CNdiReceiver>(receiveName, ndiMode == 1, true, ndiMode == 2);
}

}  // namespace

CAudioMonitor::CAudioMonitor(MonitorOutputFactory outputs, ReceiverFactory receivers)
    : m_outputs(std::move(outputs)), m_receivers(receivers ? std::move(receivers) : MakeNetworkReceiver)
{
}

CAudioMonitor::~CAudioMonitor()
{
    Stop();
}

void CAudioMonitor::Start()
{
    // Start first joins any running thread and empties the map, so sources monitored before a
    // Start are dropped.
    Stop();
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = false;
    }
    m_thread = std::thread([this] { Run(); });
    // Named here, not by the thread itself, so it carries its name from the moment Start returns.
    pthread_setname_np(m_thread.native_handle(), "audio-monitor");
}

void CAudioMonitor::Stop()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    // The notify wakes Rest at once, so the join does not wait out the idle pause.
    m_stopChanged.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The receivers are swapped out under the lock and destroyed when this scope ends, while the
    // lock is not held.
    std::unordered_map<int, Monitored> stopped;
    {
        std::lock_guard lock(m_mutex);
        stopped.swap(m_monitored);
    }
}

void CAudioMonitor::Monitor(int source, const std::string& receiveName, int ndiMode, AudioRoute route)
{
    // The receiver is built before the lock is taken, so building it does not hold up PopChunks.
    Monitored fresh{m_receivers(receiveName, ndiMode), route};
    {
        std::lock_guard lock(m_mutex);
        // The receiver it replaces leaves the map in fresh and is deleted on return, outside the lock.
        std::swap(m_monitored[source], fresh);
    }
}

void CAudioMonitor::StopMonitoring(int source)
{
    Monitored stopped;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_monitored.find(source);
        if (found == m_monitored.end())
            return;
        stopped = std::move(found->second);
        m_monitored.erase(found);
    }
}

bool CAudioMonitor::ApplySpeakerClick(int source, bool add)
{
    std::vector<Monitored> stopped;
    bool monitorSource = false;
    {
        std::lock_guard lock(m_mutex);
        const bool monitored = m_monitored.contains(source);
        // An added click toggles the source. A plain click stops the source when it is the only
        // one monitored. Otherwise it drops every other source: with {1,3}, clicking 3 leaves {3}
        // and returns true; with {3}, clicking 3 stops it and returns false.
        if (add ? monitored : monitored && m_monitored.size() == 1)
        {
            stopped.push_back(std::move(m_monitored[source]));
            m_monitored.erase(source);
        }
        else
        {
            if (!add)
            {
                for (auto& [index, entry] : m_monitored)
                {
                    if (index != source)
                        stopped.push_back(std::move(entry));
                }
                std::erase_if(m_monitored, [source](const auto& entry) { return entry.first != source; });
            }
            monitorSource = true;
        }
    }
    // True means the caller should now call Monitor for the source; this method opens no receiver.
    return monitorSource;
}

void CAudioMonitor::SetRoute(int source, AudioRoute route)
{
    std::lock_guard lock(m_mutex);
    auto found = m_monitored.find(source);
    if (found != m_monitored.end())
        found->second.Route = route;
}

bool CAudioMonitor::IsMonitored(int source) const
{
    std::lock_guard lock(m_mutex);
    return m_monitored.contains(source);
}

std::vector<int> CAudioMonitor::MonitoredSources() const
{
    std::vector<int> sources;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_monitored)
            sources.push_back(entry.first);
    }
    // Sorted, because the map's order is arbitrary.
    std::sort(sources.begin(), sources.end());
    return sources;
}

void CAudioMonitor::Run()
{
    // These outputs belong to this thread, keyed by source, and close when Run returns.
    std::unordered_map<int, Output> outputs;
    std::vector<Chunk> chunks;
    for (;;)
    {
        {
            std::lock_guard lock(m_stopMutex);
            if (m_stop)
                break;
        }
        chunks.clear();
        PopChunks(chunks);
        for (Chunk& chunk : chunks)
            Play(chunk, outputs);
        // The thread rests only on an empty pass, so busy sources are drained without pause.
        if (chunks.empty())
            Rest();
    }
}

void CAudioMonitor::PopChunks(std::vector<Chunk>& chunks)
{
    std::lock_guard lock(m_mutex);
    for (auto& [source, entry] : m_monitored)
    {
        bool empty = false;
        AudioFrame audio = entry.Receiver->GetAudioQueue().TryPop(empty);
        if (!empty)
            chunks.push_back({source, audio, entry.Route});
    }
}

void CAudioMonitor::Play(Chunk& chunk, std::unordered_map<int, Output>& outputs)
{
    const AudioFrame& audio = chunk.Audio;
    if (audio.Channels > 0 && audio.SampleRate > 0)
    {
        Output& output = outputs[chunk.Source];
        // A device is opened for two channels and opened again whenever the chunk's rate changes.
        if (!output.Device || output.SampleRate != audio.SampleRate)
        {
            // The new device opens before the old one closes.
            std::unique_ptr<IMonitorOutput> device = m_outputs(2, audio.SampleRate);
            output.Device = std::move(device);
            output.SampleRate = audio.SampleRate;
        }
    }
    // The chunk's samples are freed after mixing, whether or not a device took the stereo result.
    AudioFrame stereo = MixToStereo(audio, chunk.Route);
    chunk.Audio.FreeSamples();
    auto output = outputs.find(chunk.Source);
    if (output != outputs.end() && output->second.Device)
        output->second.Device->QueueAudio(stereo);
    stereo.FreeSamples();
}

void CAudioMonitor::Rest()
{
    std::unique_lock lock(m_stopMutex);
    // The wait ends early once Stop sets m_stop, and otherwise after kIdlePause.
    m_stopChanged.wait_for(lock, kIdlePause, [this] { return m_stop; });
}

}  // namespace multiviewer
