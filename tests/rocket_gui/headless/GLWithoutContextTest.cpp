#include "GLHelpers.h"

#include <easylogging++.h>
#include <gtest/gtest.h>

#include <iostream>

using namespace multiviewer;

namespace
{

TEST(GLWithoutContextTest, TextureUnitsAreZeroUntilTheUnitCountIsKnown)
{
    EXPECT_EQ(GL::NextTextureUnit(), 0);
    EXPECT_EQ(GL::NextTextureUnit(), 0);
}

// Sends every log line to the standard error stream, where a death test looks for it.
class CLogToStderr : public el::LogDispatchCallback
{
protected:
    void handle(const el::LogDispatchData* data) override
    {
        std::cerr << el::LevelHelper::convertToString(data->logMessage()->level()) << " "
                  << data->logMessage()->message() << std::endl;
    }
};

TEST(GLWithoutContextTest, InitWithoutUsableGLEndsTheProcessWithALogLine)
{
    // No context is current, so GLEW finds no GL version.
    EXPECT_EXIT(
        {
            el::Helpers::installLogDispatchCallback<CLogToStderr>("stderr");
            GL::Init();
        },
        ::testing::ExitedWithCode(1), "ERROR error initializing glew: ");
}

}  // namespace
