/*
 * Starts the network video library once per process and offers a blocking source search. The
 * search gathers sources over passes of up to one second each, until it has enough names or its
 * deadline passes.
 */
#include "Ndi.h"

#include <algorithm>
#include <mutex>

#include <easylogging++.h>

#include "FatalExit.h"

CNdi::CNdi()
{
    // call_once makes only the first construction start the library, even when threads construct
    // at once; a failed start logs and ends the process.
    static std::once_flag startOnce;
    std::call_once(startOnce, [] {
        if (!NDIlib_initialize())
        {
            LOG(ERROR) << "Cannot run NDI.";
            multiviewer::ExitAfterFatalError();
        }
    });
}

CNdi::~CNdi() = default;

CNdi::FoundSources CNdi::FindSources(const std::vector<std::string>& wanted, std::chrono::seconds timeout)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kWantedTimeout = std::chrono::seconds(10);
    constexpr uint32_t kPassMilliseconds = 1000;

    FoundSources found;
    const NDIlib_find_create_t settings{true, nullptr, nullptr};
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(&settings);
    if (finder == nullptr)
        return found;

    // With wanted names the deadline is always 10 s, whatever timeout says; an empty list uses
    // timeout.
    const Clock::time_point deadline = Clock::now() + (wanted.empty() ? timeout : kWantedTimeout);
    for (;;)
    {
        NDIlib_find_wait_for_sources(finder, kPassMilliseconds);
        // LastCount is overwritten each pass, while Sources keeps what earlier passes added.
        const NDIlib_source_t* sources = NDIlib_find_get_current_sources(finder, &found.LastCount);
        for (uint32_t i = 0; i < found.LastCount; ++i)
        {
            const char* name = sources[i].p_ndi_name;
            if (name == nullptr)
                continue;
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end())
                multiviewer::FillSourceMap(found.Sources, &sources[i], 1);
        }
        if (!wanted.empty() && found.Sources.size() >= wanted.size())
            break;
        if (Clock::now() >= deadline)
            break;
    }
    NDIlib_find_destroy(finder);
    return found;
}
