#pragma once

#include <gtest/gtest.h>

#include <functional>

// A change to what a window shows, and whether it must lead to a new frame: the window draws
// and swaps only when something it shows changed, so an idle window costs nothing.
struct FrameNeedStep
{
    const char* what;
    std::function<void()> change;
    bool needed;
};

// Makes each change in turn. After each, needsFrame must say whether a frame is needed and,
// once draw has drawn it, that none is.
template <typename Steps>
void ExpectFramesOnlyAfterChanges(const Steps& steps, const std::function<bool()>& needsFrame,
                                  const std::function<void()>& draw)
{
    for (const FrameNeedStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(needsFrame(), step.needed);
        draw();
        EXPECT_FALSE(needsFrame());
    }
}
