#include "CudaLeakCheck.h"

#include <gtest/gtest.h>

void ExpectNoCudaObjectsLeft(const mvcuemu::LiveObjects& atStart, const std::string& testName)
{
    const mvcuemu::LiveObjects now = mvcuemu::CountLiveObjects();
    EXPECT_EQ(now, atStart) << testName << " left emulated CUDA objects behind: " << mvcuemu::Describe(now)
                            << " alive after it, " << mvcuemu::Describe(atStart) << " before";
}

namespace
{

// OnTestEnd runs before the result printer's (listeners end in reverse order), so a failure
// added here is reported with the test it belongs to.
class CCudaLeakListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override
    {
        mvcuemu::ClearFailures();
        m_atStart = mvcuemu::CountLiveObjects();
    }

    void OnTestEnd(const testing::TestInfo& test) override
    {
        mvcuemu::ClearFailures();
        ExpectNoCudaObjectsLeft(m_atStart, std::string(test.test_suite_name()) + "." + test.name());
    }

    mvcuemu::LiveObjects m_atStart;
};

const bool g_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CCudaLeakListener);
    return true;
}();

}  // namespace
