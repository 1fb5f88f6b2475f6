// Outputs and receivers for the audio monitor's tests: outputs that keep what they are given,
// receivers the test feeds by hand.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AudioMonitor.h"
#include "NdiReceiver.h"

namespace audio_monitor_test
{

using multiviewer::AudioFrame;
using multiviewer::CNdiReceiver;
using multiviewer::IMonitorOutput;
using multiviewer::MonitorOutputFactory;

// What the monitor's outputs were opened with and were given, across threads.
class COutputLog
{
public:
    struct Block
    {
        int Output;  // the opening it went to, counted from 0
        int SampleRate;
        std::vector<float> Samples;
    };

    MonitorOutputFactory Factory();
    // Makes every later opening wait until Release.
    void HoldOpenings();
    void Release();
    bool IsOpeningHeld();

    std::vector<int> OpenedRates();
    int OpenOutputs();
    std::vector<Block> Blocks();

private:
    friend class CLoggedOutput;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_hold = false;
    bool m_waiting = false;
    std::vector<int> m_openedRates;
    int m_open = 0;
    std::vector<Block> m_blocks;
};

// Receivers that never touch the network (no name); the test pushes chunks into them.
class CHandFedReceivers
{
public:
    struct Made
    {
        std::string Name;
        int NdiMode;
        CNdiReceiver* Receiver;  // valid while the monitor keeps it
    };

    multiviewer::CAudioMonitor::ReceiverFactory Factory();
    // The latest receiver made for a name.
    CNdiReceiver& Latest(const std::string& name);
    const std::vector<Made>& All() const { return m_made; }

private:
    std::vector<Made> m_made;  // made on the test's thread only
};

// Threads of this process that carry the monitor's thread name.
int MonitorThreads();

// A planar chunk: channel c's samples are channels[c].
AudioFrame PlanarChunk(const std::vector<std::vector<float>>& channels, int sampleRate, int samplesPerChannel = -1);

}  // namespace audio_monitor_test
