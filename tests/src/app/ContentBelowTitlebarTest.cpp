// The screens that lay their content out from the top start it below the title bar, which is as
// tall in pixels as the desktop's scale makes its buttons, whatever the window's size: in the
// smallest windows desktop scales of 1 and 1.5 allow, and on the screens an operator uses.
#include <gtest/gtest.h>

#include <Rml/Element.h>

#include <string>

#include "AppTest.h"
#include "TestCompositors.h"

namespace multiviewer
{
namespace
{

struct BarScreen
{
    SDL_Point size;
    const char* scale;
};

class ContentBelowTitlebar : public CAppTest, public ::testing::WithParamInterface<BarScreen>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam().size; }

    // The element's top border lies wholly below the bar's line.
    void ExpectBelowTheBar(const std::string& id)
    {
        Rml::Element* element = Find(id);
        ASSERT_NE(element, nullptr) << "#" << id;
        EXPECT_GE(element->GetAbsoluteTop(), App().GetTitlebarBottom()) << "#" << id << " under the title bar";
    }
};

TEST_P(ContentBelowTitlebar, OverviewAndSourceEditorStartBelowTheBar)
{
    ScopedDesktopScale scale(GetParam().scale);
    const SDL_Point size = GetParam().size;
    Settings().Window = WindowPlacement{0, 0, size.x, size.y};
    Seams().MakeCompositor = IdleCompositors();
    Start();
    Turn(2);
    ASSERT_NE(App().GetCurrentView(), nullptr);
    for (const char* id : {"heading", "btn-reset-session", "btn-save-session", "btn-load-session", "btn-app-settings"})
        ExpectBelowTheBar(id);
    Keep("overview-below-titlebar");

    App().EditVevizeror(0);
    Turn(2);
    for (const char* id : {"editor-title", "btn-cancel", "btn-save"})
        ExpectBelowTheBar(id);
    Keep("source-editor-below-titlebar");
}

INSTANTIATE_TEST_SUITE_P(Screens, ContentBelowTitlebar,
                         ::testing::Values(BarScreen{{1045, 588}, "1"}, BarScreen{{1568, 882}, "1.5"},
                                           BarScreen{{1280, 720}, "1"}, BarScreen{{1920, 1080}, "1"},
                                           BarScreen{{3840, 2160}, "2"}),
                         [](const ::testing::TestParamInfo<BarScreen>& info) {
                             return std::to_string(info.param.size.x) + "x" + std::to_string(info.param.size.y);
                         });

}  // namespace
}  // namespace multiviewer
