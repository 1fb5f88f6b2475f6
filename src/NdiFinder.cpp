#include "NdiFinder.h"

#include <algorithm>
#include <string>

#include <SDL.h>

#include <easylogging++.h>

#include "FatalErrorBox.h"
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

// The system's message box breaks lines only where the text does: words are put on lines of at
// most this many characters, so that the box fits a screen.
constexpr size_t kMessageBoxLineLength = 72;

std::string WrappedForMessageBox(const std::string& text)
{
    std::string wrapped;
    size_t lineLength = 0;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t wordLength = end - start;
        if (lineLength > 0 && lineLength + 1 + wordLength > kMessageBoxLineLength)
        {
            wrapped += '\n';
            lineLength = 0;
        }
        else if (lineLength > 0)
        {
            wrapped += ' ';
            ++lineLength;
        }
        wrapped.append(text, start, wordLength);
        lineLength += wordLength;
        start = end + 1;
    }
    return wrapped;
}

// Says why sources cannot be found, in the log and, when the calling thread shows a window, in a
// message box over it, then ends the process.
[[noreturn]] void EndWithoutFinder()
{
    const std::string problem = NDIlib_layer_registry_problem();
    if (!problem.empty())
        LOG(ERROR) << "NDI layer: " << problem;
    LOG(ERROR) << "Failed to initialilze ndi finder. Exiting.";
    if (SDL_Window* window = SDL_GL_GetCurrentWindow())
    {
        const std::string text =
            "Network sources cannot be found, and the program ends" + (problem.empty() ? "." : ": " + problem);
        ExitAfterFatalErrorBox("Error", WrappedForMessageBox(text).c_str(), window);
    }
    ExitAfterFatalError();
}

}  // namespace

CNdiFinder::CNdiFinder()
{
    LOG(INFO) << "ndi sdk version:" << NDIlib_version();
    // Made here, on the thread that made the window, so that a failure can be shown in it.
    const NDIlib_find_create_t settings{true, nullptr, nullptr};
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(&settings);
    if (finder == nullptr)
        EndWithoutFinder();
    m_thread = std::thread(&CNdiFinder::FindNdiSources, this, finder);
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

void CNdiFinder::FindNdiSources(NDIlib_find_instance_t finder)
{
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
