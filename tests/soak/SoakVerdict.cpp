/*
 * Turns the samples of a long run into a verdict. JudgeSoak first checks that the run reached its
 * end. It then compares the last sample's memory, threads and open files with the first sample at
 * or past the baseline time. It also asks ResidentSlopeMiBPerMinute for a straight-line fit of
 * memory over the last window. Each broken limit adds one failure line, and a run passes only with
 * none.
 */
#include "SoakVerdict.h"

#include <cmath>
#include <sstream>

namespace multiviewer
{

double ResidentSlopeMiBPerMinute(const std::vector<SoakSample>& samples, double fromSeconds)
{
    double count = 0, sumT = 0, sumM = 0;
    for (const SoakSample& sample : samples)
    {
        if (sample.Seconds < fromSeconds)
            continue;
        ++count;
        // Time is taken in minutes so that the fitted slope comes out in MiB a minute.
        sumT += sample.Seconds / 60.0;
        sumM += sample.ResidentMiB;
    }
    // One point or none gives no line to fit.
    if (count < 2)
        return 0;
    const double meanT = sumT / count, meanM = sumM / count;
    // The second pass centres on the means found above; the slope is covariance over variance.
    double covariance = 0, variance = 0;
    for (const SoakSample& sample : samples)
    {
        if (sample.Seconds < fromSeconds)
            continue;
        const double t = sample.Seconds / 60.0 - meanT;
        covariance += t * (sample.ResidentMiB - meanM);
        variance += t * t;
    }
    // Variance is 0 only when every sample in the window has the same time.
    return variance > 0 ? covariance / variance : 0;
}

SoakVerdict JudgeSoak(const std::vector<SoakSample>& samples, const SoakLimits& limits)
{
    SoakVerdict verdict;
    const auto fail = [&](const std::string& line) { verdict.Failures.push_back(line); };
    // An empty or short run gets this one failure and no other checks.
    if (samples.empty() || samples.back().Seconds < limits.EndSeconds)
    {
        fail("the run ended before " + std::to_string(static_cast<int>(limits.EndSeconds)) + " s");
        return verdict;
    }
    // With the last sample at or past EndSeconds, and EndSeconds at or above BaselineSeconds (600
    // and 120 by default), this search always finds a sample.
    const SoakSample* baseline = nullptr;
    for (const SoakSample& sample : samples)
    {
        if (sample.Seconds >= limits.BaselineSeconds)
        {
            baseline = &sample;
            break;
        }
    }
    const SoakSample& end = samples.back();
    std::ostringstream line;
    // The absolute value makes a drop of memory past the limit fail as well as a rise.
    const double growth = end.ResidentMiB - baseline->ResidentMiB;
    if (std::fabs(growth) > limits.MemoryGrowthMiB)
    {
        line << "resident memory " << end.ResidentMiB << " MiB at the end, " << baseline->ResidentMiB
             << " MiB at the baseline";
        fail(line.str());
    }
    // With the defaults and an end at 600 s, the fit covers the samples from 120 s on.
    const double slope = ResidentSlopeMiBPerMinute(samples, end.Seconds - limits.SlopeWindowSeconds);
    if (slope >= limits.SlopeMiBPerMinute)
    {
        // Clears the stream, which may still hold the memory-growth line.
        line.str("");
        line << "resident memory grows by " << slope << " MiB a minute";
        fail(line.str());
    }
    if (end.Threads != baseline->Threads)
        fail("threads " + std::to_string(end.Threads) + " at the end, " + std::to_string(baseline->Threads) +
             " at the baseline");
    if (end.OpenFiles != baseline->OpenFiles)
        fail("open files " + std::to_string(end.OpenFiles) + " at the end, " + std::to_string(baseline->OpenFiles) +
             " at the baseline");
    verdict.Passed = verdict.Failures.empty();
    return verdict;
}

}  // namespace multiviewer
