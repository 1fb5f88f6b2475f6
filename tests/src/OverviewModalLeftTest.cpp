// Where the overview puts a dialog's left edge for each column of cards.
#include <gtest/gtest.h>

#include "ViewOverview.h"

namespace multiviewer
{
namespace
{

TEST(OverviewModalLeft, OneEdgePerColumnScaledByThePixelRatio)
{
    struct Case
    {
        float ratio;
        int slot;
        float left;
    };
    const Case cases[] = {
        {1.0f, 0, 908.0f}, {1.0f, 1, 787.0f},  {1.0f, 2, 1417.0f}, {1.0f, 3, 908.0f},
        {1.5f, 5, 2125.5f}, {0.5f, 4, 393.5f}, {1.0f, -1, 908.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ModalLeft(c.ratio, c.slot), c.left) << "slot " << c.slot << " ratio " << c.ratio;
}

}  // namespace
}  // namespace multiviewer
