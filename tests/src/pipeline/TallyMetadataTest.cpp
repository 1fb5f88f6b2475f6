/*
 * Checks that ParseTallyMetadata reads program and preview flags from an ndi_tally element's
 * attributes, and finds no tally in text without that element. Each table case is parsed and both
 * flags compared, with the input printed on failure.
 */
#include "TallyMetadata.h"

#include <gtest/gtest.h>

#include <string>

using multiviewer::ParseTallyMetadata;

TEST(TallyMetadata, AttributesGiveProgramAndPreview)
{
    struct Case
    {
        const char* text;
        bool program;
        bool preview;
    };
    // A flag is set only by the value true, in any letter case, in double quotes, under its exact
    // attribute name. Any other value or a missing attribute leaves it false, but the text still
    // counts as a tally.
    const Case cases[] = {
        {R"(<ndi_tally on_program="true" on_preview="false"/>)", true, false},
        {R"(<ndi_tally on_program="false" on_preview="true"/>)", false, true},
        {R"(<ndi_tally on_program="True" on_preview="tRUE"/>)", true, true},
        {R"(<ndi_tally on_program="TRUE"/>)", true, false},  // no preview attribute
        {R"(<ndi_tally/>)", false, false},
        {R"(<ndi_tally on_program="yes" on_preview="1"/>)", false, false},
        {R"(<ndi_tally on_program="truex" on_preview=" true"/>)", false, false},
        {R"(<ndi_tally on_program="true)", true, false},      // value runs to the end
        {R"(<ndi_tally on_program='true'/>)", false, false},  // only double quotes
    };
    for (const Case& c : cases)
    {
        const auto tally = ParseTallyMetadata(c.text);
        ASSERT_TRUE(tally.has_value()) << c.text;
        EXPECT_EQ(tally->OnProgram, c.program) << c.text;
        EXPECT_EQ(tally->OnPreview, c.preview) << c.text;
    }
}

TEST(TallyMetadata, TextWithoutTallyIsNotTally)
{
    EXPECT_FALSE(ParseTallyMetadata(R"(<ndi_capabilities on_program="true"/>)").has_value());
    EXPECT_FALSE(ParseTallyMetadata("").has_value());
}

TEST(TallyMetadata, HugeTextFromAPeerIsReadToTheEnd)
{
    // Megabytes of quotes and half attributes, with the real attribute at the very end.
    std::string text = "<ndi_tally ";
    // Each piece is 11 bytes, so about 2.2 MB comes before the real attribute. on_prog never
    // matches on_program, so program stays false.
    for (int i = 0; i < 200000; ++i)
        text += "on_prog=\"\"\"";
    text += R"(on_preview="TRUE")";
    const auto tally = ParseTallyMetadata(text);
    ASSERT_TRUE(tally.has_value());
    EXPECT_FALSE(tally->OnProgram);
    EXPECT_TRUE(tally->OnPreview);
}
