// The overview with the application's own compositors: network sources reach the cards'
// thumbnails, a card's NDI switch announces and withdraws the multiview on the network, and the
// thumbnails get the crop of their window size, output resolution and layout.
#include <gtest/gtest.h>

#include <Rml/Element.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "NDIlib.h"
#include "NdiTestSupport.h"
#include "OverviewFixture.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "ViewThumbnailCrop.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

// Output resolutions: the first preset of the 720p and 1080p bands; 720p10 for small pictures.
constexpr int k720p = 0;
constexpr int k720p10 = 2;
constexpr int k1080p = 8;

class OverviewLive : public Overview
{
protected:
    void SetUp() override
    {
        Overview::SetUp();
        // The render device's own compositors.
        Seams().MakeCompositor = nullptr;
    }

    // A one-tile multiview of the source, as small pictures.
    void ShowSource(int slot, const std::string& source)
    {
        NameSlot(slot, "studio " + std::to_string(slot), 5);
        Settings().Vevizerors[slot].VevizerorResolution = k720p10;
        Settings().Vevizerors[slot].Sources[0].SourceName = source;
    }

    // The crop the render interface holds for the slot's thumbnail; null when it has none.
    const Rml::Matrix4f* Crop(int slot) { return App().GetRocket()->GetRenderInterface()->GetVideoTextureMatrix(slot); }
};

// Sources on the network reach the thumbnails of the cards that show them.
TEST_F(OverviewLive, NetworkSourcesReachTheirCardsThumbnails)
{
    auto red = StartTestSource({"-n", "RED", "--width", "320", "--height", "180", "--fps", "10", "--pattern", "solid",
                                "--color", "81,90,240"});
    auto blue = StartTestSource({"-n", "BLUE", "--width", "320", "--height", "180", "--fps", "10", "--pattern",
                                 "solid", "--color", "41,240,110"});
    ShowSource(0, red->WaitForLine("ready ", 30s).substr(6));
    ShowSource(4, blue->WaitForLine("ready ", 30s).substr(6));
    StartShown();

    const auto shows = [&](int slot, uint32_t colour) {
        const SDL_Point centre = ElementCentre(Part(slot, "vevizeror-img"));
        return Grab().IsNear(centre.x, centre.y, colour, 8);
    };
    // Until the first composed pictures arrive the thumbnails show nothing.
    EXPECT_TRUE(TurnUntil([&] { return shows(0, 0xff0000) && shows(4, 0x0000ff); }));
    SaveArtefact(Grab(), "overview-network-sources.png");
}

// The switch announces the multiview under its name on the network and withdraws it.
TEST_F(OverviewLive, TheNdiSwitchAnnouncesAndWithdrawsTheMultiview)
{
    NameSlot(3, "Studio B");
    Settings().Vevizerors[3].VevizerorResolution = k720p10;
    StartShown();
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
    ASSERT_TRUE(finder);
    const std::string announced = ndi_test::FullSourceName("Studio B");
    const auto listed = [&] {
        NDIlib_find_wait_for_sources(finder, 0);
        uint32_t count = 0;
        const NDIlib_source_t* sources = NDIlib_find_get_current_sources(finder, &count);
        return std::any_of(sources, sources + count,
                           [&](const NDIlib_source_t& source) { return announced == source.p_ndi_name; });
    };

    ClickOn(Part(3, "btn-toggle-ndi-output"));
    EXPECT_TRUE(TurnUntil(listed));
    EXPECT_TRUE(Stored(3).NdiOutput);
    ClickOn(Part(3, "btn-toggle-ndi-output"));
    EXPECT_TRUE(TurnUntil([&] { return !listed(); }));
    EXPECT_FALSE(Stored(3).NdiOutput);
    NDIlib_find_destroy(finder);
}

// Thumbnails at 1920 x 1080 get the crop of their output's band and layout (layout 1 that of
// 4 x 4); a single tile gets none; leaving the overview drops every crop.
TEST_F(OverviewLive, ThumbnailsGetTheCropOfTheirResolutionAndLayout)
{
    Seams().MakeCompositor = IdleCompositors();
    const struct
    {
        int layout;
        int resolution;
        std::optional<Rml::Matrix4f> crop;
    } slots[] = {
        {3, k1080p, MakeCropMatrix(0, 5, 0, 5, 1920, 1080)},
        {1, k1080p, MakeCropMatrix(4, 3, 0, 0, 1920, 1080)},
        {5, k1080p, std::nullopt},
        {2, k720p, MakeCropMatrix(0, 1, 0, 0, 1280, 720)},
    };
    for (int slot = 0; slot < 4; ++slot)
    {
        NameSlot(slot, "studio", slots[slot].layout);
        Settings().Vevizerors[slot].VevizerorResolution = slots[slot].resolution;
    }
    StartShown();
    for (int slot = 0; slot < 4; ++slot)
    {
        SCOPED_TRACE(slot);
        const Rml::Matrix4f* crop = Crop(slot);
        ASSERT_EQ(crop != nullptr, slots[slot].crop.has_value());
        if (crop)
        {
            EXPECT_EQ(*crop, *slots[slot].crop);
        }
    }

    App().ShowFullscreen(0);
    Turn(2);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(Crop(slot), nullptr) << slot;
    App().ShowOverview();
    Turn(2);
    ASSERT_NE(Crop(0), nullptr) << "back on the overview";
    EXPECT_EQ(*Crop(0), *slots[0].crop);
}

class OverviewOnAWideScreen : public OverviewLive
{
protected:
    SDL_Point ScreenSize() const override { return {2560, 1440}; }
};

// A window of another size than the crops were made for shows the pictures whole.
TEST_F(OverviewOnAWideScreen, ThumbnailsAreNotCropped)
{
    Seams().MakeCompositor = IdleCompositors();
    NameSlot(0, "studio", 3);
    Settings().Vevizerors[0].VevizerorResolution = k1080p;
    StartShown();
    ASSERT_TRUE(Card(0)->IsVisible());
    EXPECT_EQ(Crop(0), nullptr);
}

}  // namespace
}  // namespace multiviewer
