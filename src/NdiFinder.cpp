#include "NdiFinder.h"

#include <algorithm>

#include <easylogging++.h>

#include "FatalExit.h"

namespace multiviewer
{
namespace
{

constexpr auto kChangeTimeout = std::chrono::milliseconds(10000);
constexpr auto kPauseBetweenRefreshes = std::chrono::seconds(1);
// The library's wait cannot be interrupted: it is asked in slices so that the destructor does
// not wait for a whole time-out.
constexpr auto kWaitSlice = std::chrono::milliseconds(200);

}  // namespace

CNdiFinder::CNdiFinder() : m_thread(&CNdiFinder::FindNdiSources, this)
{
    LOG(INFO) << "ndi sdk version:" << NDIlib_version();
}

CNdiFinder::~CNdiFinder()
{
    {
        std::lock_guard lock(m_stopMutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

void CNdiFinder::FindNdiSources()
{
    const NDIlib_find_create_t settings{true, nullptr, nullptr};
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(&settings);
    if (finder == nullptr)
    {
        LOG(ERROR) << "Failed to initialilze ndi finder. Exiting.";
        ExitAfterFatalError();
    }
    Clock::duration timeout = kChangeTimeout;
    while (WaitForChange(finder, timeout))
    {
        const Clock::duration emptyPending = Refresh(finder);
        if (!SleepUnlessStopped(kPauseBetweenRefreshes))
            break;
        // An empty result waiting to be believed is looked at again when it is due, not after
        // a whole wait.
        timeout = emptyPending == Clock::duration::zero()
                      ? Clock::duration(kChangeTimeout)
                      : std::max(emptyPending - kPauseBetweenRefreshes, Clock::duration::zero());
    }
    NDIlib_find_destroy(finder);
}

bool CNdiFinder::WaitForChange(NDIlib_find_instance_t finder, Clock::duration timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!m_stop)
    {
        // Rounded up, so that the wait never ends before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return true;
        const auto slice = std::min<std::chrono::milliseconds>(left, kWaitSlice);
        if (NDIlib_find_wait_for_sources(finder, static_cast<uint32_t>(slice.count())))
            return true;
    }
    return false;
}

bool CNdiFinder::SleepUnlessStopped(Clock::duration duration)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopped.wait_for(lock, duration, [this] { return m_stop.load(); });
}

CNdiFinder::Clock::duration CNdiFinder::Refresh(NDIlib_find_instance_t finder)
{
    std::unique_lock lock(m_sourcesLock);
    uint32_t count = 0;
    const NDIlib_source_t* sources = NDIlib_find_get_current_sources(finder, &count);
    if (count != 0)
    {
        m_emptySince.reset();
        m_sources.clear();
        FillSourceMap(m_sources, sources, count);
        return {};
    }
    if (m_sources.empty())
        return {};
    const Clock::time_point now = Clock::now();
    if (!m_emptySince)
        m_emptySince = now;
    if (now - *m_emptySince >= kEmptyGracePeriod)
    {
        m_sources.clear();
        m_emptySince.reset();
        return {};
    }
    return kEmptyGracePeriod - (now - *m_emptySince);
}

}  // namespace multiviewer
