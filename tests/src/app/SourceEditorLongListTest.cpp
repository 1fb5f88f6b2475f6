// The source editor with a network of 500 sources: the list scrolls inside its panel, and the
// filter row above it and the header's buttons keep their size, so the operator can still filter.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <SDL.h>

#include <shared_mutex>
#include <string>
#include <vector>

#include "AppTest.h"
#include "NdiFinder.h"
#include "NdiTestSupport.h"
#include "Rocket.h"
#include "SdlInput.h"
#include "TestCompositors.h"
#include "ViewEditVevizerorer.h"

namespace multiviewer
{
namespace
{

constexpr int kNetworkSources = 500;

class SourceEditorLongList : public CAppTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    void SetUp() override
    {
        CAppTest::SetUp();
        Settings().Vevizerors[0] = VevizerorSettings(2);
        Settings().Vevizerors[0].Name = "Studio A";
        Seams().MakeCompositor = IdleCompositors();
    }

    // The editor of slot 0 in front once discovery lists the whole network.
    void OpenEditorOnNetwork()
    {
        m_network = std::make_unique<ndi_test::SilentSenders>(kNetworkSources);
        ASSERT_EQ(m_network->Size(), static_cast<size_t>(kNetworkSources));
        Start();
        ASSERT_TRUE(TurnUntil([] {
            std::shared_lock lock(CNdiFinder::Instance()->GetSourcesLock());
            return CNdiFinder::Instance()->GetSources().size() >= kNetworkSources;
        }));
        App().EditVevizeror(0);
        Turn(2);
        ASSERT_NE(Editor(), nullptr);
    }

    CViewEditVevizerorer* Editor() { return dynamic_cast<CViewEditVevizerorer*>(App().GetCurrentView()); }
    Rml::Element* Element(const std::string& id) { return Editor()->GetElementById(id); }
    int ListedEntries() { return Element("sources")->GetNumChildren(); }

    struct Box
    {
        float left, top, width, height;
        float Bottom() const { return top + height; }
    };
    Box BoxOf(const std::string& id)
    {
        Rml::Element* element = Element(id);
        return {element->GetAbsoluteLeft(), element->GetAbsoluteTop(), element->GetOffsetWidth(),
                element->GetOffsetHeight()};
    }
    float Dp() { return App().GetRocket()->GetContext()->GetDensityIndependentPixelRatio(); }

    std::unique_ptr<ndi_test::SilentSenders> m_network;
};

TEST_P(SourceEditorLongList, FilterRowAndHeaderKeepTheirSizeAndTheListScrolls)
{
    OpenEditorOnNetwork();
    // The empty entry, the two clocks and the network.
    ASSERT_GE(ListedEntries(), kNetworkSources + 3);

    const Box filter = BoxOf("source-name-filter");
    const Box refresh = BoxOf("btn-refresh");
    const Box list = BoxOf("sources");
    const int windowHeight = GetParam().y;
    for (const auto& [id, box] : {std::pair{"filter", filter}, {"refresh", refresh}, {"save", BoxOf("btn-save")},
                                  {"cancel", BoxOf("btn-cancel")}})
    {
        SCOPED_TRACE(id);
        // Controls are 32 dp tall.
        EXPECT_NEAR(box.height, 32 * Dp(), 1.0f);
        EXPECT_GE(box.top, 0.0f);
    }
    // The list starts below the filter row and ends inside the window: it scrolls what it
    // cannot show.
    EXPECT_GE(list.top, filter.Bottom());
    EXPECT_GE(list.top, refresh.Bottom());
    EXPECT_LE(list.Bottom(), static_cast<float>(windowHeight));
    EXPECT_GT(Element("sources")->GetScrollHeight(), list.height * 2);
    Keep("source-editor-500-sources");

    // A click on the filter focuses it; typing narrows the list.
    ClickOn(Element("source-name-filter"));
    Turn();
    EXPECT_EQ(App().GetRocket()->GetContext()->GetFocusElement(), Element("source-name-filter"));
    Type("cam 49");
    Turn(2);
    // CAM 490 to CAM 499 after the empty entry and the clocks.
    EXPECT_EQ(ListedEntries(), 3 + 10);
    EXPECT_EQ(Element("source-name-filter")->GetAttribute<Rml::String>("value", ""), "cam 49");
    Keep("source-editor-500-sources-filtered");
}

INSTANTIATE_TEST_SUITE_P(Screens, SourceEditorLongList, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
