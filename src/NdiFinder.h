#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

#include "NdiSource.h"
#include "Singleton.h"

namespace multiviewer
{

// Process-wide source discovery. A thread of its own keeps the map of the sources on the
// network; readers hold GetSourcesLock() shared while they read GetSources() and copy what they
// need. A finder that cannot be created ends the process with exit code 1, after saying why in
// the log and, when a window is up, in a message box.
class CNdiFinder : public CSingleton<CNdiFinder>
{
public:
    // An empty discovery result is believed only once it has lasted this long, so that a
    // momentary empty answer does not make every source flicker out of the lists.
    static constexpr std::chrono::seconds kEmptyGracePeriod{3};

    CNdiFinder();
    ~CNdiFinder() override;

    const NdiSourceMap& GetSources() const { return m_sources; }
    std::shared_mutex& GetSourcesLock() { return m_sourcesLock; }

private:
    using Clock = std::chrono::steady_clock;

    void FindNdiSources(NDIlib_find_instance_t finder);
    // Waits until the source set changes, the time-out passes or the finder stops; true unless
    // it stops.
    bool WaitForChange(NDIlib_find_instance_t finder, Clock::duration timeout);
    // Sleeps unless the finder stops first; true unless it stops.
    bool SleepUnlessStopped(Clock::duration duration);
    // Replaces the map by the current list; returns how long until a pending empty result is
    // due to be believed (zero when none is pending).
    Clock::duration Refresh(NDIlib_find_instance_t finder);

    std::atomic<bool> m_stop{false};
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    std::shared_mutex m_sourcesLock;
    NdiSourceMap m_sources;
    std::optional<Clock::time_point> m_emptySince;
    std::thread m_thread;
};

}  // namespace multiviewer
