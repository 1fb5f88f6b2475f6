#pragma once

#include <string>
#include <vector>

namespace multiviewer
{

// One sample of the program under a long run: when it was taken and what the process held then.
struct SoakSample
{
    double Seconds = 0;  // since the run began
    double ResidentMiB = 0;
    int Threads = 0;
    int OpenFiles = 0;
};

// What a long run must show. Memory is judged from the baseline on, once start-up and the first
// connections have settled; the fitted slope over the last window shows a slow leak that the
// end-to-baseline difference may still hide.
struct SoakLimits
{
    double BaselineSeconds = 120;
    double EndSeconds = 600;
    double MemoryGrowthMiB = 8;
    double SlopeWindowSeconds = 480;
    double SlopeMiBPerMinute = 0.5;
};

struct SoakVerdict
{
    bool Passed = false;
    // One line per limit that was broken, or why the run cannot be judged.
    std::vector<std::string> Failures;
};

// The least-squares slope of resident memory over time, in MiB a minute, of the samples taken
// at or after fromSeconds; 0 with fewer than two of them.
double ResidentSlopeMiBPerMinute(const std::vector<SoakSample>& samples, double fromSeconds);

// Judges a run by its samples, in the order they were taken: the last sample must be at or past
// the end; its memory within the growth limit of the baseline sample (the first at or past the
// baseline time), the slope of the last window under its limit, and its threads and open files
// back to the baseline's counts.
SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples, const SoakLimits& limits = {});

}  // namespace multiviewer
