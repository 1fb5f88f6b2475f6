/*
 * Tests CTextLabel against the same font opened directly through FreeType. Label widths must equal
 * the summed advances, and each glyph bitmap must land at the pen plus its bearing, and the ascent
 * minus its top. Drawing must respect the colour, the clip and the picture's line size, and a
 * label whose font fails to load must draw nothing. ScopedAssetFolder temporarily replaces the
 * process-wide virtual file system, so the overlay-font test can load its font from a temporary
 * asset folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "FileSystemVfs.h"
#include "FontData.h"
#include "TempFolder.h"
#include "TestPicture.h"
#include "TextLabel.h"
#include "Utf8.h"

namespace multiviewer
{
namespace
{

using testing::TestPicture;

// ReferenceFace throws, failing its test, when this file is absent.
const char* const kFontPath = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

// Serves a folder as the process-wide asset file system for as long as it lives.
class ScopedAssetFolder
{
public:
    // ExchangeInstance installs the folder-backed file system and returns the one it replaced. The
    // destructor puts that one back, so the change ends with the scope.
    explicit ScopedAssetFolder(const std::filesystem::path& folder)
        : m_previous(CVirtualFileSystem::ExchangeInstance(std::make_unique<CFileSystemVfs>(folder.string())))
    {}
    ~ScopedAssetFolder() { CVirtualFileSystem::SetInstance(std::move(m_previous)); }

private:
    std::unique_ptr<CVirtualFileSystem> m_previous;
};

// The same font opened straight through FreeType, for the metrics a label must agree with.
class ReferenceFace
{
public:
    // A width of 0 tells FreeType to use the height for both dimensions, matching the single pixel
    // size CTextLabel is given.
    explicit ReferenceFace(int pixelSize)
    {
        FT_Init_FreeType(&m_library);
        if (FT_New_Face(m_library, kFontPath, 0, &m_face) != 0)
        {
            throw std::runtime_error("cannot open the test font");
        }
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize));
    }
    ~ReferenceFace()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }

    // Glyph index 0 is FreeType's missing glyph, so false means the font lacks the code point.
    bool Has(char32_t codePoint) { return FT_Get_Char_Index(m_face, codePoint) != 0; }

    struct Metrics
    {
        int advance, left, top, width, rows;
    };
    Metrics Of(char32_t codePoint)
    {
        // FT_LOAD_RENDER fills the slot's bitmap, whose size and offsets give the area a label
        // must cover. The advance is in 26.6 fixed point, so shifting by 6 gives whole pixels: 704
        // becomes 11.
        FT_Load_Char(m_face, codePoint, FT_LOAD_RENDER);
        const FT_GlyphSlot slot = m_face->glyph;
        return {static_cast<int>(slot->advance.x >> 6), slot->bitmap_left, slot->bitmap_top,
                static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows)};
    }

    int Width(const std::string& text)
    {
        int width = 0;
        for (const char32_t codePoint : DecodeUtf8(text))
        {
            // Missing code points add no width, so the reference never measures the font's missing
            // glyph.
            width += Has(codePoint) ? Of(codePoint).advance : 0;
        }
        return width;
    }

    // Highest glyph top over code points 0 to 255.
    int Ascent()
    {
        // Starts far below any real top, so the first glyph's top replaces it.
        int top = -32000;
        for (char32_t code = 0; code < 256; ++code)
        {
            top = std::max(top, Of(code).top);
        }
        return top;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

TEST(TextLabel, WidthIsTheSumOfFreeTypeAdvancesOfEveryCharacterTheFontHas)
{
    // The empty text checks zero width. "A中B" holds a character the font lacks, as the assertion
    // below confirms.
    const std::string texts[] = {"12", "CAM 2", "1920x1080 - CAM 2 - 59.94", "Caméra", "Łódź €5", "A中B", ""};
    for (const int pixelSize : {11, 20})
    {
        ReferenceFace reference(pixelSize);
        ASSERT_FALSE(reference.Has(U'中'));
        // One label is reused through SetText, so a width left over from the previous text would
        // show as a mismatch.
        CTextLabel label("", 0, 0, kFontPath, pixelSize);
        for (const std::string& text : texts)
        {
            label.SetText(text);
            EXPECT_EQ(label.GetText(), text);
            EXPECT_EQ(label.GetWidth(), reference.Width(text)) << text << " at " << pixelSize << " px";
        }
    }
}

TEST(TextLabel, NonAsciiCharactersTakeTheirRoomAndMissingOnesNone)
{
    ReferenceFace reference(20);
    CTextLabel label("Caméra", 0, 0, kFontPath, 20);
    // "é" is left out of the reference text and added back as one advance. A label that measured
    // its two UTF-8 bytes as separate characters would differ.
    EXPECT_EQ(label.GetWidth(), reference.Width("Camra") + reference.Of(U'é').advance);

    label.SetText("A中B");
    const int withMissing = label.GetWidth();
    label.SetText("AB");
    EXPECT_EQ(withMissing, label.GetWidth());
}

// Draws in 4-byte mode into a cleared image, where exactly the pixels under glyph bitmaps get
// alpha 255, and compares them with where FreeType's metrics put each bitmap.
TEST(TextLabel, GlyphsStandAtThePenPlusBearingAndAscentMinusTop)
{
    struct Case
    {
        std::string text;
        int x, y, pixelSize;
    };
    const Case cases[] = {{"12", 3, 2, 11}, {"Caméra", 5, 4, 20}, {"Aj", 0, 1, 20}};
    for (const Case& c : cases)
    {
        ReferenceFace reference(c.pixelSize);
        const int ascent = reference.Ascent();
        CTextLabel label(c.text, c.x, c.y, kFontPath, c.pixelSize);
        label.SetColour(255, 255, 255);
        TestPicture image(label.GetWidth() + c.x + 4, label.GetLineHeight() + c.y + 4, 4);
        // The final true selects the 4-byte mode, whose byte 3 serves as the coverage mask checked
        // below.
        label.Draw(image.Record(), {0, 0, image.Width(), image.Height()}, true);

        std::vector<std::vector<bool>> covered(image.Height(), std::vector<bool>(image.Width(), false));
        int pen = c.x;
        for (const char32_t codePoint : DecodeUtf8(c.text))
        {
            const ReferenceFace::Metrics m = reference.Of(codePoint);
            // A glyph that would start left of column 0 starts at column 0 ('A' at 20 px).
            const int left = std::max(0, pen + m.left);
            // A glyph whose top equals the ascent starts on row c.y. A top 3 pixels lower starts
            // three rows further down.
            const int top = ascent + c.y - m.top;
            for (int y = top; y < top + m.rows; ++y)
            {
                for (int x = left; x < left + m.width; ++x)
                {
                    covered[y][x] = true;
                }
            }
            pen += m.advance;
        }
        for (int y = 0; y < image.Height(); ++y)
        {
            for (int x = 0; x < image.Width(); ++x)
            {
                // ASSERT returns at the first wrong pixel, so one misplaced glyph reports once
                // instead of for every pixel.
                ASSERT_EQ(image.At(x, y, 3, 4), covered[y][x] ? 255 : 0) << c.text << " at " << x << "," << y;
            }
        }
    }
}

TEST(TextLabel, FullCoverageDrawsExactlyTheColourAndUncoveredPixelsStay)
{
    const Colour3 background{16, 60, 190};
    CTextLabel label("12", 2, 1, kFontPath, 20);
    TestPicture picture(label.GetWidth() + 4, label.GetLineHeight() + 2, 2);
    picture.Fill422(background);
    TestPicture rgba(label.GetWidth() + 4, label.GetLineHeight() + 2, 4);
    label.SetColour(255, 255, 255);
    // The white 4-byte drawing serves as a coverage map: byte 0 holds the coverage and byte 3
    // marks pixels under a glyph. The same label is then drawn in 4:2:2 over the background.
    label.Draw(rgba.Record(), {0, 0, rgba.Width(), rgba.Height()}, true);
    label.SetColour(255, 128, 128);
    label.Draw(picture.Record(), {0, 0, picture.Width(), picture.Height()}, false);

    int opaque = 0;
    for (int y = 0; y < picture.Height(); ++y)
    {
        for (int x = 0; x < picture.Width(); ++x)
        {
            const int coverage = rgba.At(x, y, 0, 4);
            const bool underGlyph = rgba.At(x, y, 3, 4) == 255;
            if (!underGlyph)
            {
                EXPECT_EQ(picture.Get422(x, y)[0], background[0]) << x << "," << y;
            }
            else if (coverage == 255)
            {
                // At full coverage the colour's first component, 255, appears exactly in Y.
                EXPECT_EQ(picture.Get422(x, y)[0], 255) << x << "," << y;
                ++opaque;
            }
            else if (coverage == 0 && rgba.At(x ^ 1, y, 0, 4) == 0)
            {
                // Chroma is shared by a pixel pair, so the whole colour is compared only when the
                // partner x ^ 1 (4 for 5, 5 for 4) is also uncovered.
                EXPECT_EQ(picture.Get422(x, y), background) << x << "," << y;
            }
        }
    }
    // Fails if no pixel had full coverage, which would otherwise let the loop pass without
    // checking any drawn colour.
    EXPECT_GT(opaque, 0);
}

TEST(TextLabel, DrawsOnlyInsideTheClip)
{
    CTextLabel label("CAM 2", 0, 0, kFontPath, 20);
    TestPicture picture(label.GetWidth() + 2, label.GetLineHeight() + 2, 2);
    // The copy keeps the all-zero starting bytes in its own vector. Record points only at
    // picture's bytes.
    TestPicture untouched = picture;
    // Read at the check below as left, top, right and bottom, with right and bottom exclusive.
    const ClipRect clip{10, 5, 20, 12};
    label.Draw(picture.Record(), clip, false);
    bool changedInside = false;
    for (int y = 0; y < picture.Height(); ++y)
    {
        for (int x = 0; x < picture.Width(); ++x)
        {
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            // Only Y can be compared per pixel outside: a pixel inside may share its pair's chroma.
            if (!inside)
            {
                EXPECT_EQ(picture.Get422(x, y)[0], untouched.Get422(x, y)[0]) << x << "," << y;
            }
            // Y starts at zero, so any nonzero Y inside the clip shows the label drew there.
            changedInside |= inside && picture.Get422(x, y)[0] != 0;
        }
    }
    EXPECT_TRUE(changedInside);
}

TEST(TextLabel, MissingFontReportsOnTheConsoleAndDrawsNothing)
{
    ::testing::internal::CaptureStdout();
    CTextLabel label("CAM 2", 0, 0, "/nonexistent/font.ttf", 20);
    // The exact console line is pinned, newline included.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR::FreeType: Failed to load font\n");
    EXPECT_EQ(label.GetWidth(), 0);
    EXPECT_EQ(label.GetLineHeight(), 0);
    TestPicture picture(16, 8, 2);
    TestPicture untouched = picture;
    label.Draw(picture.Record(), {0, 0, 16, 8}, false);
    // Compares whole rows, padding included, so not even bytes past the pixels may change.
    EXPECT_EQ(picture.Bytes(), untouched.Bytes());
}

TEST(FontData, OverlayFontLabelsReadTheFontFromTheAssetFileSystem)
{
    CTempFolder assets;
    // Font data is process-wide, so data left by an earlier test is cleared first.
    SetFontData(nullptr, 0);
    {
        // Without the font file FontData stays empty and overlay-font labels cannot load; they
        // stay silent, since the missing font is reported once where it is loaded.
        ScopedAssetFolder serve(assets.Path());
        LoadFontData();
        EXPECT_EQ(GetFontData().size, 0);
        ::testing::internal::CaptureStdout();
        CTextLabel beforeLoading("CAM 2", 0, 0, kOverlayFontName, 20);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(beforeLoading.GetWidth(), 0);
    }

    std::filesystem::create_directories(std::filesystem::path(assets.Path()) / "gui/font");
    // Copies the system font to the path under the asset root that LoadFontData reads, as the size
    // check below confirms.
    std::filesystem::copy_file(kFontPath, std::filesystem::path(assets.Path()) / "gui/font/Lato-Bold.ttf");
    {
        ScopedAssetFolder serve(assets.Path());
        LoadFontData();
    }
    ASSERT_EQ(GetFontData().size, static_cast<int>(std::filesystem::file_size(kFontPath)));
    // The bytes stay valid after the file system that supplied them is gone.
    CTextLabel fromMemory("CAM 2", 0, 0, kOverlayFontName, 20);
    CTextLabel fromFile("CAM 2", 0, 0, kFontPath, 20);
    EXPECT_GT(fromMemory.GetWidth(), 0);
    // Equal width and line height with the file-loaded label show the in-memory bytes hold the
    // same face.
    EXPECT_EQ(fromMemory.GetWidth(), fromFile.GetWidth());
    EXPECT_EQ(fromMemory.GetLineHeight(), fromFile.GetLineHeight());
}

TEST(TextLabel, PositionAndColourAreKept)
{
    CTextLabel label("", 7, 9, kFontPath, 11);
    EXPECT_EQ(label.GetPosition(), std::make_pair(7, 9));
    label.SetPosition(-3, 4);
    EXPECT_EQ(label.GetPosition(), std::make_pair(-3, 4));
    // Moving a label with empty text leaves its width at 0.
    EXPECT_EQ(label.GetWidth(), 0);

    // The default colour is (255, 128, 128): full coverage in 4-byte mode shows it.
    label.SetText("I");
    label.SetPosition(0, 0);
    TestPicture image(label.GetWidth() + 2, label.GetLineHeight() + 2, 4);
    label.Draw(image.Record(), {0, 0, image.Width(), image.Height()}, true);
    bool sawDefault = false;
    for (int y = 0; y < image.Height(); ++y)
    {
        for (int x = 0; x < image.Width(); ++x)
        {
            // Needs one pixel with the exact default colour, which only full coverage gives.
            sawDefault |= image.At(x, y, 0, 4) == 255 && image.At(x, y, 1, 4) == 128 && image.At(x, y, 2, 4) == 128;
        }
    }
    EXPECT_TRUE(sawDefault);
}

}  // namespace
}  // namespace multiviewer
