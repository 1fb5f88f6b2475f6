/*
 * Loads every .svg in the data folder's gui/img, sorted by name, through CSvgImage and checks that
 * each one parses, reports a natural size and renders at least one pixel that is not fully
 * transparent. Each icon is scaled so its larger side fills a 48-pixel cell and is blended over
 * grey into its own cell of a one-row sheet. The sheet is saved as a PNG artefact to look at.
 */
#include "GuiTestContext.h"
#include "SvgImage.h"
#include "FileText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace multiviewer;

namespace
{

// Every icon the documents name is an SVG with a size that draws something; the icons are laid
// side by side, 48 pixels each on grey, into an artefact to look at.
TEST(GuiAssetsTest, EveryIconParsesHasASizeAndDraws)
{
    std::vector<std::filesystem::path> icons;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MV_DATA_FOLDER) + "/gui/img"))
    {
        if (entry.path().extension() == ".svg")
            icons.push_back(entry.path());
    }
    std::sort(icons.begin(), icons.end());
    // A lower bound on the icon count catches a wrong or empty folder, which would otherwise pass
    // with nothing checked.
    ASSERT_GE(icons.size(), 11u);

    constexpr int cell = 48;
    const int width = cell * static_cast<int>(icons.size());
    // The sheet holds one row of 48 by 48 cells, 4 bytes per pixel, every byte starting at 96; the
    // alpha bytes are overwritten with 255 below.
    std::vector<uint8_t> sheet(static_cast<size_t>(width) * cell * 4, 96);
    for (size_t i = 0; i < icons.size(); ++i)
    {
        SCOPED_TRACE(icons[i].filename().string());
        const std::string text = ReadTextFile(icons[i].string());
        const auto image = CSvgImage::Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        ASSERT_NE(image, nullptr);
        const auto natural = image->NaturalSize();
        ASSERT_TRUE(natural.has_value());
        EXPECT_GT(natural->first, 0);
        // Fits the larger side to the cell: a 24 by 16 icon gets scale 2 and draws 48 by 32.
        const float scale = cell / std::max(natural->first, natural->second);
        const std::vector<uint8_t> rgba = image->Render(cell, cell, scale);
        bool drawn = false;
        for (int y = 0; y < cell; ++y)
        {
            for (int x = 0; x < cell; ++x)
            {
                const uint8_t* source = rgba.data() + (y * cell + x) * 4;
                // Cell i starts i * 48 columns into each sheet row; for i = 2 and x = 5 the pixel
                // lands in column 101.
                uint8_t* target = sheet.data() + ((static_cast<size_t>(y) * width) + i * cell + x) * 4;
                for (int c = 0; c < 3; ++c)
                    target[c] = static_cast<uint8_t>((source[c] * source[3] + target[c] * (255 - source[3])) / 255);
                target[3] = 255;
                // One pixel with nonzero alpha is enough to count the icon as drawn.
                drawn = drawn || source[3] != 0;
            }
        }
        EXPECT_TRUE(drawn);
    }
    SavePng(std::string(MV_TEST_ARTEFACTS) + "/gui-icons.png", sheet, width, cell);
}

}  // namespace
