#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Frames.h"
#include "StereoMix.h"

namespace multiviewer
{

class CNdiReceiver;

// Where the monitor plays one source's stereo: a local playback device in the program.
class IMonitorOutput
{
public:
    virtual ~IMonitorOutput() = default;
    // Plays one interleaved stereo block; the output copies what it keeps.
    virtual void QueueAudio(const AudioFrame& stereo) = 0;
};

// Opens an output for blocks of channels at sampleRate; null when none can be had.
using MonitorOutputFactory = std::function<std::unique_ptr<IMonitorOutput>(int channels, int sampleRate)>;

// Listening to sources on the local audio device. Each monitored source (a cell index) has a
// receiver with audio reception on and its routing of input channels to the left and right side.
// A thread takes one chunk of each source per pass, mixes it to stereo by the source's routing
// (MixToStereo) and plays it on an output of the source's own, opened on its first chunk and
// again when its sample rate changes; the outputs live until the thread ends.
//
// The map of receivers and routes is guarded by a mutex that the thread holds only to pop chunks
// and read routes: mixing, opening outputs and queueing run outside it, so a change of the
// monitored sources never waits for a device. Receivers are created and deleted outside it too.
// Every operation but the thread's own is called from one thread (the GUI thread).
class CAudioMonitor
{
public:
    // Makes the receiver that monitors a source by its receive name and the multiview's receive
    // mode (0 full quality, 1 low quality, 2 audio only).
    using ReceiverFactory = std::function<std::unique_ptr<CNdiReceiver>(const std::string& receiveName, int ndiMode)>;

    // receivers defaults to network receivers with audio reception on.
    explicit CAudioMonitor(MonitorOutputFactory outputs, ReceiverFactory receivers = {});
    ~CAudioMonitor();
    CAudioMonitor(const CAudioMonitor&) = delete;
    CAudioMonitor& operator=(const CAudioMonitor&) = delete;

    // Starts the thread with nothing monitored; a monitoring still running is stopped first.
    void Start();
    // Stops and joins the thread (closing its outputs), then deletes every receiver.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // Monitors a source through a new receiver, replacing the one it had.
    void Monitor(int source, const std::string& receiveName, int ndiMode, AudioRoute route);
    void StopMonitoring(int source);
    // A click on a source's speaker: with add (Shift held) a monitored source stops and another
    // is to be added; without, the only monitored source stops, and otherwise every other source
    // stops and this one is to be (re)added alone. True when the caller must Monitor it.
    bool ApplySpeakerClick(int source, bool add);
    // The routing of a monitored source, from its next chunk on; nothing for another source.
    void SetRoute(int source, AudioRoute route);

    bool IsMonitored(int source) const;
    // Monitored sources in increasing order.
    std::vector<int> MonitoredSources() const;

private:
    struct Monitored
    {
        std::unique_ptr<CNdiReceiver> Receiver;
        AudioRoute Route;
    };
    struct Chunk
    {
        int Source;
        AudioFrame Audio;
        AudioRoute Route;
    };
    struct Output
    {
        std::unique_ptr<IMonitorOutput> Device;
        int32_t SampleRate = 0;
    };

    void Run();
    // Pops at most one chunk of every monitored source into chunks.
    void PopChunks(std::vector<Chunk>& chunks);
    void Play(Chunk& chunk, std::unordered_map<int, Output>& outputs);
    // Waits 10 ms, or less when a stop is asked for.
    void Rest();

    const MonitorOutputFactory m_outputs;
    const ReceiverFactory m_receivers;
    mutable std::mutex m_mutex;  // guards m_monitored
    std::unordered_map<int, Monitored> m_monitored;
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stop = false;  // under m_stopMutex
    std::thread m_thread;
};

}  // namespace multiviewer
