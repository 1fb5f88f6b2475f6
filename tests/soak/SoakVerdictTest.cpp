/*
 * Checks JudgeSoak and ResidentSlopeMiBPerMinute with made-up runs under the default limits. Each
 * row of a table gives the start of every failure line it expects, in order. A second test checks
 * that the slope is fitted only over the samples from the given time.
 */
#include "SoakVerdict.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace multiviewer
{
namespace
{

// Samples every 5 s up to the end, memory, threads and files as functions of the time.
std::vector<SoakSample> Samples(double endSeconds, const std::function<double(double)>& resident,
                            const std::function<int(double)>& threads = [](double) { return 40; },
                            const std::function<int(double)>& files = [](double) { return 30; })
{
    std::vector<SoakSample> samples;
    // Steps of 5 are exact in a double, so the end itself is sampled; 600 gives 121 samples.
    for (double t = 0; t <= endSeconds; t += 5)
        samples.push_back({t, resident(t), threads(t), files(t)});
    return samples;
}

struct VerdictCase
{
    const char* what;
    std::vector<SoakSample> samples;
    std::vector<std::string> failures;  // the start of each failure line, in order
};

TEST(SoakVerdict, JudgesMemoryThreadsAndFiles)
{
    // In "slow leak", 0.6 MiB a minute from 120 s adds only 4.8 MiB by 600 s, under the 8 MiB
    // limit, yet the slope of 0.6 breaks 0.5. In "growth of 10 MiB in one step", only the samples
    // at 590 s and later rise, so the end is 10 MiB up, but the fitted slope stays near 0.22. In
    // "noise", the baseline at 120 s and the end at 600 s both fall on multiples of 10, so both
    // read 197.
    const VerdictCase cases[] = {
        {"steady", Samples(600, [](double) { return 200.0; }), {}},
        {"start-up growth before the baseline", Samples(600, [](double t) { return t < 90 ? 100.0 : 180.0; }), {}},
        {"noise of 3 MiB either way", Samples(600, [](double t) { return 200.0 + (static_cast<int>(t) % 10 ? 3 : -3); }),
         {}},
        {"slow leak under the growth limit",
         Samples(600, [](double t) { return 200.0 + 0.6 * (t - 120) / 60; }),
         {"resident memory grows by"}},
        {"growth of 10 MiB in one step", Samples(600, [](double t) { return t < 590 ? 200.0 : 210.0; }),
         {"resident memory 210 MiB at the end, 200 MiB at the baseline"}},
        {"a thread more", Samples(600, [](double) { return 200.0; }, [](double t) { return t < 600 ? 40 : 41; }),
         {"threads 41 at the end, 40 at the baseline"}},
        {"a file fewer", Samples(600, [](double) { return 200.0; }, [](double) { return 40; },
                             [](double t) { return t < 600 ? 30 : 29; }),
         {"open files 29 at the end, 30 at the baseline"}},
        {"a run cut short", Samples(300, [](double) { return 200.0; }), {"the run ended before 600 s"}},
        {"no samples", {}, {"the run ended before 600 s"}},
    };
    for (const VerdictCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        const SoakVerdict verdict = JudgeSoak(row.samples);
        // A verdict passes exactly when the row expects no failure.
        EXPECT_EQ(verdict.Passed, row.failures.empty());
        ASSERT_EQ(verdict.Failures.size(), row.failures.size());
        for (size_t i = 0; i < row.failures.size(); ++i)
            EXPECT_EQ(verdict.Failures[i].rfind(row.failures[i], 0), 0u) << verdict.Failures[i];
    }
}

TEST(SoakVerdict, SlopeIsFittedOverTheWindowOnly)
{
    // 1 MiB a minute before 120 s, flat after: the window from 120 s sees no growth.
    const std::vector<SoakSample> samples = Samples(600, [](double t) { return t < 120 ? t / 60 : 2.0; });
    // From 120 s on, every sample is 2.0, so the covariance is 0.
    EXPECT_NEAR(ResidentSlopeMiBPerMinute(samples, 120), 0.0, 1e-9);
    // From 0 s, the ramp up to 2 MiB is in the fit, so the slope is positive.
    EXPECT_GT(ResidentSlopeMiBPerMinute(samples, 0), 0.0);
    EXPECT_NEAR(ResidentSlopeMiBPerMinute(Samples(600, [](double t) { return 3 * t / 60; }), 0), 3.0, 1e-9);
    // A single sample falls under the fewer-than-two rule.
    EXPECT_EQ(ResidentSlopeMiBPerMinute({{0, 5, 1, 1}}, 0), 0.0);
}

}  // namespace
}  // namespace multiviewer
