/*
 * Checks the resolution preset table row by row against a fixed list of 24 names, sizes and
 * frame-rate fractions, and that indices outside it fall back to the 1080p30 row. It then checks
 * the source-name helpers: clock names that must match exactly, the retransmit name taken out of a
 * full name, and the counter behind new retransmit names.
 */
#include "ResolutionPresets.h"
#include "SourceNames.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

using namespace multiviewer;

TEST(ResolutionPresets, TableOfTwentyFourFormats)
{
    using Row = std::tuple<std::string, int, int, int, int>;
    // Frame rates are a numerator over a denominator, so 29.97 is held exactly as 30000/1001.
    const std::vector<Row> expected = {
        {"720p1", 1280, 720, 1, 1},
        {"720p2", 1280, 720, 2, 1},
        {"720p10", 1280, 720, 10, 1},
        {"720p25", 1280, 720, 25, 1},
        {"720p29.97", 1280, 720, 30000, 1001},
        {"720p30", 1280, 720, 30, 1},
        {"720p50", 1280, 720, 50, 1},
        {"720p60", 1280, 720, 60, 1},
        {"1080p1", 1920, 1080, 1, 1},
        {"1080p2", 1920, 1080, 2, 1},
        {"1080p10", 1920, 1080, 10, 1},
        {"1080p25", 1920, 1080, 25, 1},
        {"1080p29.97", 1920, 1080, 30000, 1001},
        {"1080p30", 1920, 1080, 30, 1},
        {"1080p50", 1920, 1080, 50, 1},
        {"1080p60", 1920, 1080, 60, 1},
        {"2160p1", 3840, 2160, 1, 1},
        {"2160p2", 3840, 2160, 2, 1},
        {"2160p10", 3840, 2160, 10, 1},
        {"2160p25", 3840, 2160, 25, 1},
        {"2160p29.97", 3840, 2160, 30000, 1001},
        {"2160p30", 3840, 2160, 30, 1},
        {"2160p50", 3840, 2160, 50, 1},
        {"2160p60", 3840, 2160, 60, 1},
    };
    ASSERT_EQ(ResolutionPresets.size(), expected.size());
    for (int i = 0; i < static_cast<int>(expected.size()); ++i)
    {
        const ResolutionPreset& p = GetResolutionPreset(i);
        // Comparing whole tuples shows every field of a wrong row at once, together with its
        // index.
        EXPECT_EQ(Row(p.Name, p.Width, p.Height, p.FrameRateN, p.FrameRateD), expected[i]) << "index " << i;
    }
}

TEST(ResolutionPresets, IndexOutsideTableGivesDefaultRow)
{
    // These are one below the table, its size, far past it, and the smallest int, which is written
    // as a subtraction because the literal 2147483648 does not fit an int.
    for (int index : {-1, 24, 1000, -2147483647 - 1})
        EXPECT_EQ(GetResolutionPreset(index).Name, "1080p30") << index;
}

TEST(SourceNames, ClockNamesMatchExactly)
{
    EXPECT_TRUE(IsClockSource("CLOCK 24h"));
    EXPECT_TRUE(IsClockSource("CLOCK 12h"));
    for (const char* name : {"CLOCK", "clock 24h", "CLOCK 24h ", " CLOCK 12h", "", "CLOCK 24H"})
        EXPECT_FALSE(IsClockSource(name)) << '"' << name << '"';
}

TEST(SourceNames, ExtractRetransmitName)
{
    // From these cases, the result runs from MV_RETRANSMIT up to the character before the last:
    // bare text loses its final character, and two bracketed names give everything between them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PC (MV_RETRANSMIT_3)", "MV_RETRANSMIT_3"},
        {"PC (camera)", ""},
        {"", ""},
        {"MV_RETRANSMIT", "MV_RETRANSMI"},
        {"A (MV_RETRANSMIT_1) (MV_RETRANSMIT_2)", "MV_RETRANSMIT_1) (MV_RETRANSMIT_2"},
    };
    for (const auto& [full, expected] : cases)
        EXPECT_EQ(ExtractRetransmitName(full), expected) << full;
}

TEST(SourceNames, MakeRetransmitNameCounts)
{
    const std::string first = MakeRetransmitName();
    ASSERT_EQ(first.rfind("MV_RETRANSMIT_", 0), 0u);
    // 14 is the length of the MV_RETRANSMIT_ prefix. The counter lives on across calls, so the
    // test reads its current number instead of assuming where it starts.
    const int n = std::stoi(first.substr(14));
    EXPECT_EQ(MakeRetransmitName(), "MV_RETRANSMIT_" + std::to_string(n + 1));
}
