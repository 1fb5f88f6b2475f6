#include "NetworkSourceNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "NdiFinder.h"
#include "PipelineTestSupport.h"
#include "StringHelpers.h"

namespace multiviewer
{
namespace
{

using pipeline_test::CTestSource;
using pipeline_test::WaitUntil;

std::set<std::string> Copied(const std::string& upperFilter)
{
    const std::vector<std::string> names = CopyNetworkSourceNames(*CNdiFinder::Instance(), upperFilter);
    return {names.begin(), names.end()};
}

// "HOST (name)" without " (name)".
std::string HostOf(const CTestSource& source)
{
    const std::string& full = source.FullName();
    return full.substr(0, full.rfind(" ("));
}

struct FilterCase
{
    const char* filter;  // upper case, as the editor holds it
    std::vector<const char*> listed;
};

// The filter narrows the names case-insensitively and searches the full name (its parentheses
// included); the sources that multiviews publish themselves are never listed.
TEST(NetworkSourceNames, FilterNarrowsTheNamesAndRetransmissionsAreLeftOut)
{
    const std::vector<std::string> names = {"ZED", "b-cam", "A-CAM", "Cam 2", "MV_RETRANSMIT_0"};
    std::vector<std::unique_ptr<CTestSource>> sources;
    for (const std::string& name : names)
        sources.push_back(std::make_unique<CTestSource>(name));
    const auto fullName = [&](const std::string& name) {
        return sources[static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin())]->FullName();
    };
    std::string host = HostOf(*sources.front());
    ToUpper(host);
    for (const char* word : {"CAM", "ZED", "2"})
    {
        if (host.find(word) != std::string::npos)
            GTEST_SKIP() << "the host name " << host << " holds the filter " << word;
    }
    // The published names, the marked one included, once discovery has them all.
    CNdiFinder* finder = CNdiFinder::Instance();
    ASSERT_TRUE(WaitUntil([&] {
        std::shared_lock lock(finder->GetSourcesLock());
        return finder->GetSources().size() == names.size();
    }));

    const FilterCase cases[] = {
        {"", {"ZED", "b-cam", "A-CAM", "Cam 2"}},
        {"CAM", {"b-cam", "A-CAM", "Cam 2"}},
        {"ZED", {"ZED"}},
        {"2)", {"Cam 2"}},
        {"MV_RETRANSMIT", {}},
        {"NOWHERE", {}},
    };
    for (const FilterCase& filterCase : cases)
    {
        std::set<std::string> expected;
        for (const char* name : filterCase.listed)
            expected.insert(fullName(name));
        EXPECT_EQ(Copied(filterCase.filter), expected) << "filter \"" << filterCase.filter << "\"";
    }
}

// Readers copy the map while the discovery thread replaces it as sources come and go: a source
// that stays is in every copy, and (under ThreadSanitizer) no read overlaps a write.
TEST(NetworkSourceNames, CopiesWhileSourcesComeAndGo)
{
    CTestSource steady("STEADY");
    ASSERT_TRUE(WaitUntil([&] { return Copied("").contains(steady.FullName()); }));

    std::atomic<bool> stop{false};
    std::atomic<int> churned{0};
    std::thread churn([&] {
        for (int round = 0; !stop; ++round)
        {
            CTestSource passing("PASSING " + std::to_string(round % 3));
            ++churned;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    int copies = 0;
    std::set<std::string> seen;
    // Discovery refreshes about once a second: the copies run through several refreshes, and on
    // until one has listed a passing source, however long a busy machine holds discovery back.
    const bool churnedEnough = WaitUntil([&] {
        const std::set<std::string> names = Copied("");
        EXPECT_TRUE(names.contains(steady.FullName()));
        seen.insert(names.begin(), names.end());
        ++copies;
        return churned >= 12 && seen.size() > 1;
    });
    stop = true;
    churn.join();
    EXPECT_TRUE(churnedEnough);
    EXPECT_GT(seen.size(), 1u) << "no passing source was ever listed";
    EXPECT_GT(copies, 1);
}

}  // namespace
}  // namespace multiviewer
