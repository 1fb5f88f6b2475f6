// Clocks and a listener for the recording handler's tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Clock.h"
#include "RecordingHandler.h"
#include "WallClock.h"

// Milliseconds that move only when the test says so; read from any thread.
class CFakeMonotonicClock final : public multiviewer::IClock
{
public:
    int64_t Counter() override { return m_milliseconds; }
    int64_t Frequency() override { return 1000; }
    void SleepMilliseconds(int) override {}
    void SleepUntil(int64_t) override {}

    int64_t NowMs() const { return m_milliseconds; }
    void Set(int64_t milliseconds) { m_milliseconds = milliseconds; }
    void Advance(int64_t milliseconds) { m_milliseconds += milliseconds; }

private:
    // Far from 0, so a limit measured from a forgotten start time would show.
    std::atomic<int64_t> m_milliseconds{7'000'000'000};
};

class CFakeWallClock final : public multiviewer::IWallClock
{
public:
    int64_t NowTicks() override { return m_ticks; }
    void SetSeconds(int64_t seconds) { m_ticks = seconds * 10'000'000; }

private:
    std::atomic<int64_t> m_ticks{0};
};

// Every sink call as one line of text, in order. Used on the GUI thread only.
class CRecordedSinkCalls final : public multiviewer::IRecordingSink
{
public:
    void OnRecordingTime(int vevizerorIndex, double seconds) override
    {
        Times.push_back(seconds);
        TimeSlots.push_back(vevizerorIndex);
    }
    void OnRecordingStateChanged(int vevizerorIndex, int sourceIndex, int state) override
    {
        Calls.push_back("state " + std::to_string(vevizerorIndex) + " " + std::to_string(sourceIndex) + " " +
                        std::to_string(state));
    }
    void OnRecordingError(int vevizerorIndex, int sourceIndex, const std::string& message) override
    {
        Calls.push_back("error " + std::to_string(vevizerorIndex) + " " + std::to_string(sourceIndex) + " " + message);
    }

    std::vector<std::string> Calls;
    std::vector<double> Times;
    std::vector<int> TimeSlots;
};

// "state V S N" as CRecordedSinkCalls writes it.
inline std::string StateCall(int vevizeror, int source, multiviewer::RecordingState state)
{
    return "state " + std::to_string(vevizeror) + " " + std::to_string(source) + " " +
           std::to_string(static_cast<int>(state));
}
