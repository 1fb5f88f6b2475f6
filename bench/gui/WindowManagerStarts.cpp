// Starts of the GUI tests' window manager, measured: each start is a private Xvfb, openbox, the
// wait until openbox counts as ready and then one window mapped at once, which a manager that
// was not ready loses (never maps). Prints how many windows were lost and how many probe windows
// the readiness wait had to try again. A busy machine stretches the time between openbox
// announcing itself and its taking windows, so run it under load as well, e.g. with
//   for i in $(seq $((6 * $(nproc)))); do (while :; do :; done) & done
//
//   bench_gui_wm_starts [starts] [ready|announced]
// ready (the default) waits as the tests do, until openbox has mapped a probe window;
// announced only until it has announced itself, the wait that loses windows.
#include "WindowManager.h"
#include "XvfbDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const int starts = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::string mode = argc > 2 ? argv[2] : "ready";
    if (starts <= 0 || (mode != "ready" && mode != "announced"))
    {
        std::fprintf(stderr, "usage: %s [starts] [ready|announced]\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    int lost = 0;
    int retried = 0;
    int startsRetried = 0;
    int mostRetried = 0;
    double longestReady = 0;
    const Clock::time_point begun = Clock::now();
    for (int i = 0; i < starts; ++i)
    {
        CXvfbDisplay display(320, 240);
        const Clock::time_point started = Clock::now();
        const std::unique_ptr<CTiedProcess> manager = StartOpenbox(display.Name());
        const Clock::time_point deadline = started + std::chrono::minutes(1);
        const auto ended = [&manager] { return manager->HasEnded(); };
        WaitUntilAnnounced(display.Name(), deadline, ended);
        const int tried = mode == "ready" ? WaitUntilManagingWindows(display.Name(), deadline, ended) : 0;
        longestReady = std::max(longestReady, std::chrono::duration<double>(Clock::now() - started).count());
        retried += tried;
        startsRetried += tried > 0;
        mostRetried = std::max(mostRetried, tried);
        // A lost window stays unmapped for good; a mapped one takes milliseconds.
        const bool mapped = MapsWindowWithin(display.Name(), std::chrono::seconds(10));
        lost += !mapped;
        // A line per start, so that a run cut short still tells what it saw.
        std::printf("start %d: %d probes tried again, window %s\n", i + 1, tried, mapped ? "mapped" : "lost");
        std::fflush(stdout);
    }
    std::printf("mode %s: %d starts, %d windows lost; %d probes tried again (in %d starts, at most %d in one); "
                "longest wait until ready %.2f s; %.2f s per start\n",
                mode.c_str(), starts, lost, retried, startsRetried, mostRetried, longestReady,
                std::chrono::duration<double>(Clock::now() - begun).count() / starts);
    return lost == 0 ? 0 : 1;
}
