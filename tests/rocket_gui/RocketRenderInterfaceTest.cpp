#include "CascadingVfs.h"
#include "FileText.h"
#include "FileSystemVfs.h"
#include "GuiTestContext.h"
#include "LogLines.h"
#include "RocketRenderInterfaceShader.h"
#include "TempFolder.h"

#include <Rml/Context.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <functional>
#include <array>
#include <string>
#include <tuple>
#include <vector>

using namespace multiviewer;

namespace
{

// Colours as drawn; the window's framebuffer may have no alpha channel, so pixels are compared
// by their colour alone.
using Rgba = std::array<int, 4>;
using Rgb = std::array<int, 3>;
constexpr Rgba Red{255, 0, 0, 255}, Blue{0, 0, 255, 255};
constexpr Rgb RedPixel{255, 0, 0}, BluePixel{0, 0, 255}, GreenPixel{0, 255, 0}, YellowPixel{255, 255, 0};
constexpr Rgb WhitePixel{255, 255, 255}, BlackPixel{0, 0, 0};

// Exposes the crop matrix a texture is drawn with.
class CInspectableRenderInterface : public CRocketRenderInterfaceShader
{
public:
    using CRocketRenderInterfaceShader::CRocketRenderInterfaceShader;
    using CRocketRenderInterfaceShader::TextureMatrix;
};

// The GUI program from the data folder, the test's own images from a temporary folder; the
// interface draws into the shared test window.
class RocketRenderInterfaceTest : public CGlTest
{
protected:
    void SetUp() override
    {
        CGlTest::SetUp();
        m_data = std::make_unique<CFileSystemVfs>(std::string(MV_DATA_FOLDER) + "/");
        m_images = std::make_unique<CFileSystemVfs>(m_folder.Path() + "/");
        auto cascade = std::make_unique<CCascadingVfs>();
        cascade->Add(m_data.get());
        cascade->Add(m_images.get());
        m_previous = CVirtualFileSystem::ExchangeInstance(std::move(cascade));
        m_interface =
            std::make_unique<CInspectableRenderInterface>(Rml::Vector2i{GlTestWindowWidth, GlTestWindowHeight});
    }

    void TearDown() override
    {
        m_interface.reset();
        CVirtualFileSystem::ExchangeInstance(std::move(m_previous));
    }

    // A quad from (x0, y0) to (x1, y1) in window pixels with texture coordinates 0 to 1.
    void DrawQuad(float x0, float y0, float x1, float y1, Rml::TextureHandle texture,
                  Rml::Colourb colour = {255, 255, 255, 255}, Rml::Vector2f translation = {})
    {
        DrawQuadWith(*m_interface, x0, y0, x1, y1, texture, colour, translation);
    }

    static void DrawQuadWith(CRocketRenderInterface& drawing, float x0, float y0, float x1, float y1,
                             Rml::TextureHandle texture, Rml::Colourb colour, Rml::Vector2f translation)
    {
        Rml::Vertex vertices[4] = {{{x0, y0}, colour, {0, 0}},
                                   {{x1, y0}, colour, {1, 0}},
                                   {{x1, y1}, colour, {1, 1}},
                                   {{x0, y1}, colour, {0, 1}}};
        int indices[6] = {0, 1, 2, 0, 2, 3};
        drawing.RenderGeometry(vertices, 4, indices, 6, texture, translation);
    }

    static Rgb Pixel(int x, int y)
    {
        const std::vector<uint8_t> p = ReadPixelsTopDown(x, y, 1, 1);
        return {p[0], p[1], p[2]};
    }

    // A GL texture of BGRA pixels in one row.
    Rml::TextureHandle LoadVideo(int slot)
    {
        Rml::TextureHandle handle = 0;
        Rml::Vector2i dimensions;
        EXPECT_TRUE(m_interface->LoadTexture(handle, dimensions, "video://" + std::to_string(slot)));
        EXPECT_EQ(dimensions, Rml::Vector2i(4, 4));
        return handle;
    }

    static std::vector<uint8_t> BgraRow(std::initializer_list<Rgba> colours)
    {
        std::vector<uint8_t> bgra;
        for (const Rgba& c : colours)
            bgra.insert(bgra.end(), {uint8_t(c[2]), uint8_t(c[1]), uint8_t(c[0]), uint8_t(c[3])});
        return bgra;
    }

    // Texture coordinates 0..1 map onto the right half of the texture.
    static Rml::Matrix4f RightHalf()
    {
        return Rml::Matrix4f::FromTranslation(0.5f, 0) * Rml::Matrix4f::FromScale(0.5f, 1);
    }

    CTempFolder m_folder;
    std::unique_ptr<CVirtualFileSystem> m_data;
    std::unique_ptr<CVirtualFileSystem> m_images;
    std::unique_ptr<CVirtualFileSystem> m_previous;
    std::unique_ptr<CInspectableRenderInterface> m_interface;
};

TEST_F(RocketRenderInterfaceTest, ResolutionClassFollowsTheViewport)
{
    struct Case
    {
        Rml::Vector2i viewport;
        int32_t expected;
    };
    for (const Case& c : {Case{{1920, 1080}, 2}, Case{{3840, 2160}, 3}, Case{{1920, 1200}, 0}, Case{{2560, 1440}, 0}})
    {
        m_interface->SetDimensions(c.viewport);
        EXPECT_EQ(m_interface->GetResolutionClass(), c.expected) << c.viewport.x << "x" << c.viewport.y;
    }
}

TEST_F(RocketRenderInterfaceTest, ScissorRegionsAreFlippedAndMovedByTheTranslationOnly)
{
    m_interface->SetDimensions({1920, 1080});
    const auto box = [] {
        std::array<GLint, 4> values{};
        glGetIntegerv(GL_SCISSOR_BOX, values.data());
        return values;
    };
    m_interface->SetScissorRegion(10, 20, 100, 50);
    EXPECT_EQ(box(), (std::array<GLint, 4>{10, 1010, 100, 50}));
    const Rml::Matrix4f transform = Rml::Matrix4f::FromTranslation(5.7f, 7.2f) * Rml::Matrix4f::FromScale(3, 3);
    m_interface->SetTransform(&transform);
    m_interface->SetScissorRegion(10, 20, 100, 50);
    EXPECT_EQ(box(), (std::array<GLint, 4>{15, 1002, 100, 50}));
    m_interface->SetTransform(nullptr);
    m_interface->EnableScissorRegion(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    m_interface->EnableScissorRegion(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// The same drawing through the shader interface and through the fixed-function base.
TEST_F(RocketRenderInterfaceTest, QuadsAreDrawnPlainTexturedAndTransformed)
{
    CRocketRenderInterface fixedFunction({GlTestWindowWidth, GlTestWindowHeight});
    struct Case
    {
        const char* name;
        CRocketRenderInterface* drawing;
    };
    for (const Case& c : {Case{"shader", m_interface.get()}, Case{"fixed-function", &fixedFunction}})
    {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        CRocketRenderInterface& drawing = *c.drawing;
        // Untextured: the vertex colour.
        DrawQuadWith(drawing, 10, 10, 50, 30, 0, {255, 0, 0, 255}, {});
        EXPECT_EQ(Pixel(12, 12), RedPixel);
        EXPECT_EQ(Pixel(48, 28), RedPixel);
        EXPECT_EQ(Pixel(52, 12), BlackPixel);

        // Textured: 2 x 1 texture, left blue, right yellow, times a white vertex colour; moved by
        // the translation.
        Rml::TextureHandle texture = 0;
        const uint8_t rgba[] = {0, 0, 255, 255, 255, 255, 0, 255};
        ASSERT_TRUE(drawing.GenerateTexture(texture, rgba, {2, 1}));
        DrawQuadWith(drawing, 0, 0, 40, 20, texture, {255, 255, 255, 255}, {100, 10});
        EXPECT_EQ(Pixel(105, 20), BluePixel);
        EXPECT_EQ(Pixel(135, 20), YellowPixel);

        // Transformed: scaled by 2 about the origin, then moved right by 200.
        const Rml::Matrix4f transform = Rml::Matrix4f::FromTranslation(200, 0) * Rml::Matrix4f::FromScale(2, 2);
        drawing.SetTransform(&transform);
        DrawQuadWith(drawing, 0, 50, 20, 60, 0, {0, 255, 0, 255}, {});
        drawing.SetTransform(nullptr);
        EXPECT_EQ(Pixel(202, 102), GreenPixel);
        EXPECT_EQ(Pixel(238, 118), GreenPixel);
        EXPECT_EQ(Pixel(242, 110), BlackPixel);
        EXPECT_EQ(Pixel(202, 98), BlackPixel);

        SavePng(std::string(MV_TEST_ARTEFACTS) + "/render-interface-quads-" + c.name + ".png",
                ReadPixelsTopDown(0, 0, GlTestWindowWidth, GlTestWindowHeight), GlTestWindowWidth, GlTestWindowHeight);
        drawing.ReleaseTexture(texture);
    }
}

TEST_F(RocketRenderInterfaceTest, VideoSlotsFollowTheirTexturesLife)
{
    const Rml::TextureHandle* slot = m_interface->GetVideoTexture(3);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, CRocketRenderInterface::NoVideoTexture);
    EXPECT_FALSE(m_interface->UploadVideoFrame(3, BgraRow({Red}).data(), 1, 1));

    const Rml::TextureHandle handle = LoadVideo(3);
    EXPECT_EQ(*slot, handle);
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(handle)));
    // The placeholder is black.
    DrawQuad(0, 0, 10, 10, handle);
    EXPECT_EQ(Pixel(5, 5), BlackPixel);

    // A picture of another size replaces it; one of the same size is written over it.
    ASSERT_TRUE(m_interface->UploadVideoFrame(3, BgraRow({Red, Blue}).data(), 2, 1));
    ASSERT_TRUE(m_interface->UploadVideoFrame(3, BgraRow({Blue, Red}).data(), 2, 1));
    DrawQuad(0, 0, 40, 10, handle);
    EXPECT_EQ(Pixel(5, 5), BluePixel);
    EXPECT_EQ(Pixel(35, 5), RedPixel);

    m_interface->ReleaseTexture(handle);
    EXPECT_EQ(*slot, 0u);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(handle)));
    EXPECT_FALSE(m_interface->UploadVideoFrame(3, BgraRow({Red}).data(), 1, 1));
}

TEST_F(RocketRenderInterfaceTest, SlotsOutsideTheTableAreRefused)
{
    CLogLines log;
    Rml::TextureHandle handle = 0;
    Rml::Vector2i dimensions;
    for (const char* source : {"video://1000", "video://-1"})
    {
        ASSERT_TRUE(m_interface->LoadTexture(handle, dimensions, source));
        EXPECT_EQ(dimensions, Rml::Vector2i(4, 4));
    }
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR no such video slot: video://1000",
                                                     "ERROR no such video slot: video://-1"}));
    EXPECT_EQ(m_interface->GetVideoTexture(1000), nullptr);
    EXPECT_EQ(m_interface->GetVideoTexture(-1), nullptr);
    EXPECT_NE(m_interface->GetVideoTexture(999), nullptr);
    m_interface->SetVideoTextureOverride(1000, 5);
    m_interface->SetVideoTextureMatrix(-1, RightHalf());
    EXPECT_FALSE(m_interface->UploadVideoFrame(1000, BgraRow({Red}).data(), 1, 1));
    EXPECT_FALSE(m_interface->LockVideoTextureOverride(1000).owns_lock());
}

TEST_F(RocketRenderInterfaceTest, CropMatricesGoWithTheirTexture)
{
    const Rml::TextureHandle first = LoadVideo(1);
    // Left half red, right half blue, wide enough that linear filtering stays inside a half.
    ASSERT_TRUE(m_interface->UploadVideoFrame(1, BgraRow({Red, Red, Red, Red, Blue, Blue, Blue, Blue}).data(), 8, 1));
    m_interface->SetVideoTextureMatrix(1, RightHalf());
    DrawQuad(0, 0, 40, 10, first);
    EXPECT_EQ(Pixel(5, 5), BluePixel);
    m_interface->ResetVideoTextureMatrix(1);
    DrawQuad(0, 0, 40, 10, first);
    EXPECT_EQ(Pixel(5, 5), RedPixel);

    // GL hands released names out again, so a released texture's crop must go with it.
    m_interface->SetVideoTextureMatrix(1, RightHalf());
    ASSERT_NE(m_interface->TextureMatrix(first), nullptr);
    m_interface->ReleaseTexture(first);
    EXPECT_EQ(m_interface->TextureMatrix(first), nullptr);
    // A slot without a live texture keeps no matrix.
    m_interface->SetVideoTextureMatrix(1, RightHalf());
    EXPECT_EQ(m_interface->TextureMatrix(0), nullptr);
}

TEST_F(RocketRenderInterfaceTest, AnOverrideIsDrawnWithItsSlotsCropMatrix)
{
    const Rml::TextureHandle handle = LoadVideo(2);
    m_interface->SetVideoTextureMatrix(2, RightHalf());
    GLuint own = 0;
    glGenTextures(1, &own);
    glBindTexture(GL_TEXTURE_2D, own);
    const uint8_t greenYellow[] = {0, 255, 0, 255, 255, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, greenYellow);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    m_interface->SetVideoTextureOverride(2, static_cast<int32_t>(own));
    DrawQuad(0, 0, 40, 10, handle);
    EXPECT_EQ(Pixel(5, 5), YellowPixel);

    // Override 0 draws the geometry untextured, in its vertex colour.
    m_interface->SetVideoTextureOverride(2, 0);
    DrawQuad(0, 0, 40, 10, handle, {255, 255, 255, 255});
    EXPECT_EQ(Pixel(5, 5), WhitePixel);

    // Released with the slot texture: the next texture of that name draws its own pixels.
    m_interface->SetVideoTextureOverride(2, static_cast<int32_t>(own));
    m_interface->ReleaseTexture(handle);
    const Rml::TextureHandle next = LoadVideo(2);
    DrawQuad(0, 0, 40, 10, next);
    EXPECT_EQ(Pixel(5, 5), BlackPixel);
    glDeleteTextures(1, &own);
}

TEST_F(RocketRenderInterfaceTest, MissingAndBrokenImagesGiveTheCheckerboard)
{
    m_folder.Write("img/broken.png", "not a png");
    m_folder.Write("img/nosize.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)");
    m_folder.Write("img/broken.svg", "<svg");
    m_folder.Write("img/huge.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)");
    for (const char* source :
         {"img/none.png?w=3", "img/broken.png", "img/nosize.svg", "img/broken.svg", "img/huge.svg?w=1000000&h=1000000"})
    {
        SCOPED_TRACE(source);
        CLogLines log;
        Rml::TextureHandle handle = 0;
        Rml::Vector2i dimensions;
        ASSERT_TRUE(m_interface->LoadTexture(handle, dimensions, source));
        EXPECT_EQ(dimensions, Rml::Vector2i(4, 4));
        const auto lines = log.Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("ERROR error loading file: ") + source),
                  lines.end());

        std::vector<uint8_t> texels(4 * 4 * 4);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(texels[4 * i], 128);
            EXPECT_EQ(texels[4 * i + 3], (i / 4 + i % 4) % 2 == 0 ? 255 : 128) << "texel " << i;
        }
        m_interface->ReleaseTexture(handle);
    }
}

TEST_F(RocketRenderInterfaceTest, ImagesFromFilesKeepTheirPixelsAndSizes)
{
    const uint8_t png[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    m_folder.Write("img/bar.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8">
        <rect width="16" height="8" fill="#0000ff"/></svg>)");
    ASSERT_TRUE(stbi_write_png(m_folder.File("img/four.png").c_str(), 2, 2, 4, png, 8));

    Rml::TextureHandle handle = 0;
    Rml::Vector2i dimensions;
    ASSERT_TRUE(m_interface->LoadTexture(handle, dimensions, "img/four.png"));
    EXPECT_EQ(dimensions, Rml::Vector2i(2, 2));
    std::vector<uint8_t> texels(16);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, std::vector<uint8_t>(std::begin(png), std::end(png)));

    const auto textureSize = [](Rml::TextureHandle texture) {
        GLint width = 0;
        GLint height = 0;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        return Rml::Vector2i(width, height);
    };
    ASSERT_TRUE(m_interface->LoadTexture(handle, dimensions, "img/bar.svg?w=32"));
    EXPECT_EQ(dimensions, Rml::Vector2i(32, 16));
    EXPECT_EQ(textureSize(handle), Rml::Vector2i(32, 16));

    // At a pixel ratio of 1.5 the document reports the same size and the texture is larger.
    Rml::Context context("svg", m_interface.get());
    context.SetDensityIndependentPixelRatio(1.5f);
    m_interface->SetContext(&context);
    ASSERT_TRUE(m_interface->LoadTexture(handle, dimensions, "img/bar.svg?w=32"));
    m_interface->SetContext(nullptr);
    EXPECT_EQ(dimensions, Rml::Vector2i(32, 16));
    EXPECT_EQ(textureSize(handle), Rml::Vector2i(48, 24));
    std::vector<uint8_t> svgTexels(48 * 24 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, svgTexels.data());
    EXPECT_EQ((std::vector<uint8_t>(svgTexels.end() - 4, svgTexels.end())), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(RocketRenderInterfaceTest, PicturesPastThePixelLimitAreRefusedBeforeDecoding)
{
    // A real one-pixel PNG whose header claims 12000 x 12000 pixels: decoding it would take
    // 576 MB, reading its header takes nothing.
    const uint8_t pixel[4] = {255, 0, 0, 255};
    ASSERT_TRUE(stbi_write_png(m_folder.File("one.png").c_str(), 1, 1, 4, pixel, 4));
    std::string bytes = ReadTextFile(m_folder.File("one.png"));
    for (int field : {16, 20})  // width and height, big-endian, in the header chunk
        bytes.replace(static_cast<size_t>(field), 4, std::string("\x00\x00\x2e\xe0", 4));
    m_folder.Write("img/huge.png", bytes);

    CLogLines log;
    Rml::TextureHandle handle = 0;
    Rml::Vector2i dimensions;
    ASSERT_TRUE(m_interface->LoadTexture(handle, dimensions, "img/huge.png"));
    EXPECT_EQ(dimensions, Rml::Vector2i(4, 4));  // the checkerboard
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR image img/huge.png is 12000 x 12000 pixels", 0), 0u) << lines[0];
    m_interface->ReleaseTexture(handle);
}

TEST_F(RocketRenderInterfaceTest, ImagesAndVideoShownSmallerAreFilteredNotSampled)
{
    // Stripes two texels wide: sampled without smaller levels, pixels of a minified picture
    // land on whole stripes and show black or white; filtered, every pixel is grey.
    constexpr int size = 64;
    std::vector<uint8_t> rgba, bgra;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const uint8_t level = (x / 2) % 2 ? 255 : 0;
            rgba.insert(rgba.end(), {level, level, level, 255});
            bgra.insert(bgra.end(), {level, level, level, 255});
        }
    ASSERT_TRUE(stbi_write_png(m_folder.File("stripes.png").c_str(), size, size, 4, rgba.data(), size * 4));
    Rml::TextureHandle image = 0;
    Rml::Vector2i dimensions;
    ASSERT_TRUE(m_interface->LoadTexture(image, dimensions, "stripes.png"));
    const Rml::TextureHandle video = LoadVideo(2);
    ASSERT_TRUE(m_interface->UploadVideoFrame(2, bgra.data(), size, size));
    // Slot 3 shows a texture of the GPU compositor's making: one level, filtered linearly.
    GLuint composed = 0;
    glGenTextures(1, &composed);
    glBindTexture(GL_TEXTURE_2D, composed);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const Rml::TextureHandle overridden = LoadVideo(3);
    m_interface->SetVideoTextureOverride(3, static_cast<int32_t>(composed));
    auto expectAllPixels = [&](Rml::TextureHandle texture, int level) {
        DrawQuad(0, 0, 10, 10, texture);
        for (int x = 0; x < 10; ++x)
            EXPECT_NEAR(Pixel(x, 5)[0], level, 48) << "x " << x;
    };
    for (Rml::TextureHandle texture : {image, video, overridden})
    {
        SCOPED_TRACE(texture == image ? "image" : texture == video ? "video" : "override");
        expectAllPixels(texture, 128);
    }
    // What the compositor writes next shows, in the smaller levels too.
    {
        const auto writing = m_interface->LockVideoTextureOverride(3);
        const std::vector<uint8_t> white(rgba.size(), 255);
        glBindTexture(GL_TEXTURE_2D, composed);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    }
    expectAllPixels(overridden, 255);
    m_interface->ReleaseTexture(image);
    m_interface->ReleaseTexture(video);
    m_interface->ReleaseTexture(overridden);
    glDeleteTextures(1, &composed);
}

TEST_F(RocketRenderInterfaceTest, VideoShownSmallerGetsLevelsOfEachNewPicture)
{
    // Stripes two texels wide (as in the test above), then a white picture: drawn at a sixth of
    // their size, the first is grey and the second white, not the first's levels.
    constexpr int size = 60;
    std::vector<uint8_t> stripes, white(size * size * 4, 255);
    for (int i = 0; i < size * size; ++i)
    {
        const uint8_t level = (i % size / 2) % 2 ? 255 : 0;
        stripes.insert(stripes.end(), {level, level, level, 255});
    }
    const Rml::TextureHandle video = LoadVideo(2);
    EXPECT_EQ(m_interface->GetVideoShownSize(2), Rml::Vector2i(0, 0));
    const auto drawnLevel = [&] {
        DrawQuad(0, 0, 10, 10, video);
        return Pixel(4, 5)[0];
    };
    ASSERT_TRUE(m_interface->UploadVideoFrame(2, stripes.data(), size, size));
    EXPECT_NEAR(drawnLevel(), 128, 48);
    ASSERT_TRUE(m_interface->UploadVideoFrame(2, white.data(), size, size));
    EXPECT_EQ(drawnLevel(), 255);
    ASSERT_TRUE(m_interface->UploadVideoFrame(2, stripes.data(), size, size));
    EXPECT_NEAR(drawnLevel(), 128, 48);
    // The size it was shown at, in texels: through a crop of its right half, twice as wide.
    EXPECT_EQ(m_interface->GetVideoShownSize(2), Rml::Vector2i(10, 10));
    m_interface->SetVideoTextureMatrix(2, RightHalf());
    DrawQuad(0, 0, 10, 10, video);
    EXPECT_EQ(m_interface->GetVideoShownSize(2), Rml::Vector2i(20, 10));
    m_interface->ReleaseTexture(video);
}

TEST_F(RocketRenderInterfaceTest, VideoIsDrawnOpaqueWhateverItsAlphaBytes)
{
    // Red under a blue picture whose alpha bytes are 0: only the picture shows.
    const Rml::TextureHandle video = LoadVideo(4);
    ASSERT_TRUE(m_interface->UploadVideoFrame(4, BgraRow({{0, 0, 255, 0}, {0, 0, 255, 0}}).data(), 2, 1));
    EXPECT_TRUE(m_interface->IsTextureOpaque(video));
    DrawQuad(0, 0, 20, 10, 0, {255, 0, 0, 255});
    DrawQuad(0, 0, 20, 10, video);
    EXPECT_EQ(Pixel(10, 5), BluePixel);
    // Faded by its colour, it blends as before.
    DrawQuad(0, 0, 20, 10, 0, {255, 0, 0, 255});
    DrawQuad(0, 0, 20, 10, video, {255, 255, 255, 128});
    EXPECT_NEAR(Pixel(10, 5)[0], 127, 2);
    EXPECT_NEAR(Pixel(10, 5)[2], 128, 2);
    // Another texture with alpha is not opaque; nor is a slot drawn from the GPU compositor's.
    Rml::TextureHandle image = 0;
    ASSERT_TRUE(m_interface->GenerateTexture(image, BgraRow({Red}).data(), {1, 1}));
    EXPECT_FALSE(m_interface->IsTextureOpaque(image));
    m_interface->SetVideoTextureOverride(4, 77);
    EXPECT_FALSE(m_interface->IsTextureOpaque(video));
    m_interface->ReleaseTexture(image);
    m_interface->ReleaseTexture(video);
}

TEST_F(RocketRenderInterfaceTest, TheWindowIsClearedOnceByTheFirstDrawingOfTheFrame)
{
    const Rml::TextureHandle video = LoadVideo(5);
    ASSERT_TRUE(m_interface->UploadVideoFrame(5, BgraRow({Blue}).data(), 1, 1));
    const float w = GlTestWindowWidth, h = GlTestWindowHeight;
    struct Case
    {
        const char* what;
        std::function<void()> draw;
        Rgb corner, middle;  // the pixels at (1, 1) and at the middle afterwards
    };
    const Case cases[] = {
        // An opaque colour over the whole window is the clear colour.
        {"window-sized colour", [&] { DrawQuad(0, 0, w, h, 0, {0, 255, 0, 255}); }, GreenPixel, GreenPixel},
        // A picture over the whole window leaves nothing to clear.
        {"window-sized picture", [&] { DrawQuad(0, 0, w, h, video); }, BluePixel, BluePixel},
        // Anything smaller, or translucent, is drawn on a cleared window.
        {"smaller", [&] { DrawQuad(100, 100, w, h, 0, {255, 0, 0, 255}); }, BlackPixel, RedPixel},
        {"translucent", [&] { DrawQuad(0, 0, w, h, 0, {255, 0, 0, 128}); }, Rgb{128, 0, 0}, Rgb{128, 0, 0}},
        {"nothing", [] {}, BlackPixel, BlackPixel},
    };
    const auto expectNear = [](Rgb seen, Rgb expected) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(seen[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 2) << "channel " << i;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // What the frame before left.
        DrawQuad(0, 0, w, h, 0, {255, 255, 255, 255});
        m_interface->Clear();
        c.draw();
        // A frame that draws nothing is cleared when it is shown (the swap copies the frame; the
        // back buffer keeps it).
        m_interface->SwapBuffers(Window());
        expectNear(Pixel(1, 1), c.corner);
        expectNear(Pixel(640, 360), c.middle);
    }
    m_interface->ReleaseTexture(video);
}

TEST_F(RocketRenderInterfaceTest, PicturesMadeInUploadMemoryArriveUnchanged)
{
    const Rml::TextureHandle video = LoadVideo(6);
    const std::shared_ptr<IPictureMemory> memory = m_interface->GetVideoUploadMemory(6);
    ASSERT_NE(memory, nullptr) << "the test's driver has persistently mapped buffers";
    EXPECT_EQ(m_interface->GetVideoUploadMemory(6), memory);
    EXPECT_EQ(m_interface->GetVideoUploadMemory(1000), nullptr);
    // An odd width: rows of the picture follow each other without padding.
    constexpr int width = 37, height = 5;
    constexpr size_t bytes = width * height * 4;
    const auto pattern = [](int seed) {
        std::vector<uint8_t> bgra(bytes);
        for (size_t i = 0; i < bytes; ++i)
            bgra[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
        return bgra;
    };
    const auto texels = [&] {
        std::vector<uint8_t> bgra(bytes);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(video));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        return bgra;
    };
    // The first ask finds no buffer of the size; the next upload makes them.
    EXPECT_EQ(memory->Lend(bytes), nullptr);
    ASSERT_TRUE(m_interface->UploadVideoFrame(6, pattern(0).data(), width, height));
    for (int picture = 1; picture <= 8; ++picture)
    {
        SCOPED_TRACE(picture);
        std::shared_ptr<uint8_t[]> lent = memory->Lend(bytes);
        ASSERT_NE(lent, nullptr);
        const std::vector<uint8_t> made = pattern(picture);
        std::copy(made.begin(), made.end(), lent.get());
        ASSERT_TRUE(m_interface->UploadVideoFrame(6, lent.get(), width, height));
        lent.reset();
        EXPECT_EQ(texels(), made);
    }
    // While every buffer is lent there is none to lend; one given back and read is lent again.
    std::vector<std::shared_ptr<uint8_t[]>> all;
    while (auto lent = memory->Lend(bytes))
        all.push_back(lent);
    EXPECT_GE(all.size(), 2u);
    const uint8_t* back = all.back().get();
    all.pop_back();
    ASSERT_TRUE(m_interface->UploadVideoFrame(6, pattern(9).data(), width, height));
    EXPECT_EQ(memory->Lend(bytes).get(), back);
    all.clear();
    m_interface->ReleaseTexture(video);
}

TEST_F(RocketRenderInterfaceTest, LayersBlendTheirContentAsOneWithTheirOpacity)
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Red, and green over part of it, in a layer blended at half: where they overlap only the
    // green shows, halved; drawn with the opacity in each colour instead, red would show
    // through.
    ASSERT_TRUE(m_interface->PushLayer());
    DrawQuad(0, 0, 20, 10, 0, {255, 0, 0, 255});
    DrawQuad(10, 0, 30, 10, 0, {0, 255, 0, 255});
    m_interface->PopLayer(0.5f);
    const Rgb overlap = Pixel(15, 5), red = Pixel(5, 5), outside = Pixel(35, 5);
    EXPECT_NEAR(overlap[0], 0, 2);
    EXPECT_NEAR(overlap[1], 128, 2);
    EXPECT_NEAR(red[0], 128, 2);
    EXPECT_EQ(outside, BlackPixel);
    // Nested: the inner layer's content fades by both opacities.
    ASSERT_TRUE(m_interface->PushLayer());
    ASSERT_TRUE(m_interface->PushLayer());
    DrawQuad(40, 0, 50, 10, 0, {255, 255, 255, 255});
    m_interface->PopLayer(0.5f);
    m_interface->PopLayer(0.5f);
    EXPECT_NEAR(Pixel(45, 5)[0], 64, 2);
    // Drawing after the last layer goes to the window again, blended as before.
    DrawQuad(60, 0, 70, 10, 0, {0, 0, 255, 128});
    EXPECT_NEAR(Pixel(65, 5)[2], 128, 2);
}

// A layer is blended and cleared only where its geometry reached: what it shows must not
// depend on that, whether the geometry was moved by a transform, clipped, or drawn where an
// earlier use of the same layer drew something else.
TEST_F(RocketRenderInterfaceTest, LayersShowAllTheyHoldAndNothingOfTheirEarlierUse)
{
    // Quads (x0, y0, x1, y1, colour) drawn in one layer blended whole.
    using Quad = std::tuple<float, float, float, float, Rml::Colourb>;
    const auto inLayer = [&](std::initializer_list<Quad> quads) {
        ASSERT_TRUE(m_interface->PushLayer());
        for (const auto& [x0, y0, x1, y1, colour] : quads)
            DrawQuad(x0, y0, x1, y1, 0, colour);
        m_interface->PopLayer(1.0f);
    };
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    inLayer({{0, 0, 20, 10, {255, 0, 0, 255}}});
    ASSERT_EQ(Pixel(5, 5), RedPixel);

    // The next use covers the first one's place with a transparent quad: the red must be gone
    // from the layer, not blended again.
    glClear(GL_COLOR_BUFFER_BIT);
    inLayer({{0, 0, 50, 10, {0, 0, 0, 0}}, {40, 0, 50, 10, {0, 255, 0, 255}}});
    EXPECT_EQ(Pixel(5, 5), BlackPixel);
    EXPECT_EQ(Pixel(45, 5), GreenPixel);

    // Scaled and moved by a transform, to its far corner; inside a scissor region, to its edge.
    const Rml::Matrix4f transform = Rml::Matrix4f::FromTranslation(600, 300) * Rml::Matrix4f::FromScale(4, 4);
    m_interface->SetTransform(&transform);
    inLayer({{0, 0, 50, 25, {0, 0, 255, 255}}});
    m_interface->SetTransform(nullptr);
    EXPECT_EQ(Pixel(601, 301), BluePixel);
    EXPECT_EQ(Pixel(798, 398), BluePixel);
    EXPECT_EQ(Pixel(802, 402), BlackPixel);

    m_interface->EnableScissorRegion(true);
    m_interface->SetScissorRegion(100, 200, 40, 30);
    inLayer({{0, 0, 1280, 720, {255, 255, 255, 255}}});
    m_interface->EnableScissorRegion(false);
    EXPECT_EQ(Pixel(100, 200), WhitePixel);
    EXPECT_EQ(Pixel(139, 229), WhitePixel);
    EXPECT_EQ(Pixel(99, 215), BlackPixel);
    EXPECT_EQ(Pixel(120, 230), BlackPixel);
}

}  // namespace
