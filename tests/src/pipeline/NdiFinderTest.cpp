/*
 * Checks the process-wide finder's map of network sources. With no sources on the network, a
 * one-shot search and the shared map are both empty. Test sources appear in the map and drop out
 * of it once they are destroyed. A search given wanted names returns just those sources. A finder
 * that cannot be created ends the process with exit code 1. Every read of the map holds the shared
 * lock the finder hands out.
 */
#include "NdiFinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <shared_mutex>
#include <thread>

#include "Ndi.h"
#include "PipelineTestSupport.h"

using multiviewer::CNdiFinder;
using pipeline_test::CTestSource;
using pipeline_test::WaitUntil;

namespace
{

// A source counts as listed only if its map entry carries the same full name and a non-empty URL
// address, so an entry without an address yet counts as absent.
bool Listed(const std::string& fullName)
{
    CNdiFinder* finder = CNdiFinder::Instance();
    std::shared_lock lock(finder->GetSourcesLock());
    const auto found = finder->GetSources().find(fullName);
    return found != finder->GetSources().end() && found->second.Name == fullName && !found->second.UrlAddress.empty();
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(NdiFinder, EmptyNetworkListsNothing)
{
    CNdiFinder* finder = CNdiFinder::Instance();
    // With no wanted names, the one-second search returns no sources, and its last count stays 0.
    const CNdi::FoundSources found = CNdi::FindSources({}, std::chrono::seconds(1));
    EXPECT_TRUE(found.Sources.empty());
    EXPECT_EQ(found.LastCount, 0u);
    std::shared_lock lock(finder->GetSourcesLock());
    EXPECT_TRUE(finder->GetSources().empty());
}

TEST(NdiFinder, SourcesAppearAndVanish)
{
    CNdiFinder::Instance();
    auto first = std::make_unique<CTestSource>("FINDER FIRST");
    auto second = std::make_unique<CTestSource>("FINDER SECOND");
    const std::string firstName = first->FullName(), secondName = second->FullName();

    auto start = std::chrono::steady_clock::now();
    // The printed times only record how long listing and removal took; no assertion rests on them.
    ASSERT_TRUE(WaitUntil([&] { return Listed(firstName) && Listed(secondName); }));
    std::cout << "listed after " << SecondsSince(start) << " s\n";

    // A list that still holds sources replaces the map at once.
    start = std::chrono::steady_clock::now();
    first.reset();
    EXPECT_TRUE(WaitUntil([&] { return !Listed(firstName); }));
    EXPECT_TRUE(Listed(secondName));
    std::cout << "one of two gone after " << SecondsSince(start) << " s\n";

    // The last source goes too: the empty list is believed once it has lasted.
    start = std::chrono::steady_clock::now();
    second.reset();
    EXPECT_TRUE(WaitUntil([&] { return !Listed(secondName); }));
    std::cout << "last one gone after " << SecondsSince(start) << " s\n";
}

TEST(NdiFinder, SearchStopsOnceTheWantedSourcesAreFound)
{
    CTestSource wanted("SEARCH WANTED");
    CTestSource other("SEARCH OTHER");
    // The other source is on the network too, but only the wanted name comes back.
    const CNdi::FoundSources found = CNdi::FindSources({wanted.FullName()}, std::chrono::seconds(0));
    ASSERT_EQ(found.Sources.size(), 1u);
    EXPECT_EQ(found.Sources.begin()->first, wanted.FullName());
    EXPECT_GE(found.LastCount, 1u);
}

TEST(NdiFinderDeathTest, FinderThatCannotBeCreatedEndsTheProcess)
{
    // The threadsafe style runs the child as a fresh run of the test binary rather than a plain
    // fork, which a process that already has threads needs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set inside the child, so later tests in the parent still get a working
    // finder. The endless sleep keeps the child from returning, so only the exit inside Instance
    // can satisfy the expected exit code 1.
    EXPECT_EXIT(
        {
            setenv("NDI_LAYER_FAIL", "finder", 1);
            CNdiFinder::Instance();
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        testing::ExitedWithCode(1), "");
}
