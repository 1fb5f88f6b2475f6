/*
 * Checks CParallelFor's static schedule. Run(count, fn) gives each member one contiguous block of
 * indices in member order, with earlier members taking the remainder. The calling thread is member
 * 0. Run returns only once every index has run, and a team is never built with fewer than one
 * thread.
 */
#include "ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace multiviewer
{
namespace
{

struct ScheduleCase
{
    int threads;
    int count;
    // For example, 16 indices over 3 members gives 5 each with 1 left over, which goes to the
    // first member: 6, 5, 5. Two indices over 4 members gives 1, 1, 0, 0.
    std::vector<int> runLengths;  // indices run by each member, in member order
};

// Which thread ran each index of one loop.
std::vector<std::thread::id> RunnersOf(CParallelFor& team, int count)
{
    // Each index is written by exactly one thread, so the slots need no locking.
    std::vector<std::thread::id> runners(static_cast<size_t>(count));
    team.Run(count, [&](int index) { runners[static_cast<size_t>(index)] = std::this_thread::get_id(); });
    return runners;
}

TEST(ParallelFor, EachMemberRunsOneContiguousRunOfTheStaticSchedule)
{
    const ScheduleCase cases[] = {
        {3, 16, {6, 5, 5}}, {2, 9, {5, 4}}, {1, 4, {4}}, {4, 2, {1, 1, 0, 0}}, {3, 0, {0, 0, 0}},
    };
    for (const ScheduleCase& c : cases)
    {
        CParallelFor team(c.threads);
        const std::vector<std::thread::id> runners = RunnersOf(team, c.count);

        // Consecutive indices of one thread form one run; runs come in member order.
        std::vector<int> lengths;
        std::map<std::thread::id, int> runsPerThread;
        for (int index = 0; index < c.count; ++index)
        {
            // A run starts whenever the runner changes. A thread counted twice in runsPerThread
            // would mean its indices were not contiguous.
            if (index == 0 || runners[index] != runners[index - 1])
            {
                lengths.push_back(0);
                ++runsPerThread[runners[index]];
            }
            ++lengths.back();
        }
        std::vector<int> expected;
        // Members with no indices run nothing and leave no run, so zero lengths are dropped from
        // the expectation.
        for (int length : c.runLengths)
            if (length > 0)
                expected.push_back(length);
        EXPECT_EQ(lengths, expected) << c.threads << " threads, " << c.count << " indices";
        for (const auto& [thread, runs] : runsPerThread)
            EXPECT_EQ(runs, 1) << c.threads << " threads, " << c.count << " indices";
        if (c.count > 0)
        {
            EXPECT_EQ(runners[0], std::this_thread::get_id()) << "the caller is member 0";
        }
    }
}

TEST(ParallelFor, ManyLoopsInARowEachRunEveryIndexOnceBeforeReturning)
{
    CParallelFor team(3);
    // The counters are atomic because worker threads write them and the caller reads them after
    // Run. Checking every index after each loop shows that Run did not return before all indices
    // had run.
    std::vector<std::atomic<int>> runs(16);
    for (int loop = 1; loop <= 2000; ++loop)
    {
        team.Run(16, [&](int index) { ++runs[static_cast<size_t>(index)]; });
        for (int index = 0; index < 16; ++index)
            ASSERT_EQ(runs[static_cast<size_t>(index)].load(), loop) << "index " << index << " after loop " << loop;
    }
}

TEST(ParallelFor, ATeamOfAtLeastOneThread)
{
    // A requested count of 0 is raised to one thread.
    EXPECT_EQ(CParallelFor(0).GetThreadCount(), 1);
    EXPECT_EQ(CParallelFor(3).GetThreadCount(), 3);
}

}  // namespace
}  // namespace multiviewer
