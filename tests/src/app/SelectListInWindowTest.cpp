// A select's open list stands inside the window and below the title bar, where the views keep
// their content: it never covers the bar, and what does not fit scrolls.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControlSelect.h>

#include <string>
#include <tuple>

#include "OverviewFixture.h"

namespace multiviewer
{
namespace
{

constexpr int kLayout2Plus8 = 1;

class SelectListInWindow : public Overview, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    // The option lies whole between the title bar's bottom and the window's (to within a
    // thousandth of a pixel: an option at the list's edge is placed by sums of fractions).
    void ExpectBelowTheBarInside(Rml::Element* option)
    {
        constexpr float kRounding = 0.001f;
        const float barBottom = App().GetTitlebarBottom();
        const auto windowBottom = static_cast<float>(ScreenSize().y);
        const float top = option->GetAbsoluteTop();
        const float bottom = top + option->GetOffsetHeight();
        EXPECT_GE(top, barBottom - kRounding) << option->GetInnerRML();
        EXPECT_LE(bottom, windowBottom + kRounding) << option->GetInnerRML();
    }
};

// A new 2+8 multiview in the lower right slot: its settings dialog stands on the window's lower
// margin, with the output resolution near its top and more resolutions than fit above or below
// it. The list opens on the larger side, below the bar, and the wheel brings its first and its
// last resolution whole into view there.
TEST_P(SelectListInWindow, OutputResolutionListStaysBelowTheTitleBarAndScrolls)
{
    for (int slot = 0; slot < CViewOverview::kSlotCount; ++slot)
        Settings().Vevizerors[slot] = VevizerorSettings();
    StartShown();
    ClickOn(Part(5, "placeholder"));
    Rml::Element* choices = View()->GetElementById("modal-new-multiviewer");
    ASSERT_TRUE(TurnUntil([&] { return !choices->IsClassSet("hidden"); }));
    Rml::ElementList layouts;
    choices->GetElementsByClassName(layouts, "aspect-item");
    Rml::Element* layout = nullptr;
    for (Rml::Element* item : layouts)
        if (item->GetAttribute<int>("data-layout", 0) == kLayout2Plus8)
            layout = item;
    ASSERT_NE(layout, nullptr);
    ClickOn(layout);
    ASSERT_TRUE(TurnUntil([&] { return !Card(5)->IsClassSet("empty"); }));
    ClickOn(Part(5, "btn-menu"));
    Rml::Element* dialog = View()->GetElementById("modal-edit-multiviewer");
    ASSERT_TRUE(TurnUntil([&] { return !dialog->IsClassSet("hidden"); }));

    auto* resolution = dynamic_cast<Rml::ElementFormControlSelect*>(Find("vevizeror-resolution"));
    ASSERT_NE(resolution, nullptr);
    const std::string chosen = resolution->GetValue();
    ClickOn(resolution);
    ASSERT_TRUE(TurnUntil([&] { return resolution->IsSelectBoxVisible(); }));
    Turn();
    Keep("select-list-output-resolution");
    // The chosen resolution shows where the list opened.
    ASSERT_GE(resolution->GetSelection(), 0);
    Rml::Element* selected = resolution->GetOption(resolution->GetSelection());
    ExpectBelowTheBarInside(selected);

    // Turned far past either end with the pointer over the list, the wheel shows the first and
    // then the last resolution at the list's edges.
    const SDL_Point over = ElementCentre(selected);
    Rml::Element* first = resolution->GetOption(0);
    Rml::Element* last = resolution->GetOption(resolution->GetNumOptions() - 1);
    for (const auto& [notches, end, shown] : {std::tuple{-1, "start", first}, std::tuple{1, "end", last}})
    {
        SCOPED_TRACE(std::string("scrolled to the ") + end);
        for (int notch = 0; notch < 40; ++notch)
            PushMouseWheel(Window(), over.x, over.y, notches);
        Turn();
        Keep(std::string("select-list-output-resolution-") + end);
        ExpectBelowTheBarInside(shown);
    }
    // The wheel chose nothing and left the list open.
    EXPECT_TRUE(resolution->IsSelectBoxVisible());
    EXPECT_EQ(resolution->GetValue(), chosen);
}

INSTANTIATE_TEST_SUITE_P(Screens, SelectListInWindow, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
