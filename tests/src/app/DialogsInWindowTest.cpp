// Every dialog of the overview and of the full-screen view stands inside the window, whichever
// card it opens over and however many sources its multiview lists: a dialog taller than the
// window keeps inside it and scrolls, so the wheel brings its last row and its buttons into view,
// and its button then acts.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>

#include <sstream>
#include <string>
#include <tuple>

#include "OverviewFixture.h"
#include "VevizerorLayout.h"

namespace multiviewer
{
namespace
{

struct Rect
{
    float left, top, right, bottom;

    bool Within(const Rect& outer) const
    {
        return left >= outer.left && top >= outer.top && right <= outer.right && bottom <= outer.bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& rect)
{
    return out << "(" << rect.left << ", " << rect.top << ")-(" << rect.right << ", " << rect.bottom << ")";
}

Rect BorderBox(Rml::Element* element)
{
    const float left = element->GetAbsoluteLeft(), top = element->GetAbsoluteTop();
    return {left, top, left + element->GetOffsetWidth(), top + element->GetOffsetHeight()};
}

// What a dialog shows of its content: its padding box, inside which a scrolled dialog clips.
Rect ShownBox(Rml::Element* dialog)
{
    const float left = dialog->GetAbsoluteLeft() + dialog->GetClientLeft();
    const float top = dialog->GetAbsoluteTop() + dialog->GetClientTop();
    return {left, top, left + dialog->GetClientWidth(), top + dialog->GetClientHeight()};
}

// The layouts whose dialogs list one row per cell: 2x2, 3x3, 4x4 and 2+8.
constexpr int kLayouts[] = {2, 3, 4, 1};
constexpr int kLayoutOf4x4 = 4;

// Opens dialogs in a program window of one screen size and checks that each stands whole inside
// it and can be worked to its end.
class DialogsInWindow : public Overview
{
protected:

    // Every cell of the layout shows a source, and the multiview records synchronized, so both
    // of its dialogs list a row per cell.
    VevizerorSettings FullMultiview(int layout)
    {
        VevizerorSettings settings(layout);
        settings.Name = "Studio";
        const size_t cells = VevizerorLayout(1920, 1080, layout).GetTiles().size();
        for (size_t i = 0; i < cells; ++i)
            settings.Sources.at(i).SourceName = "CAM " + std::to_string(i + 1);
        settings.SynchronizedRecording = true;
        settings.RecordingDirectory = Settings().PrefPath;
        return settings;
    }

    // Opens the dialog with a click on opener; the dialog lies inside the window; the wheel over
    // it brings lastRow and the first button of its actions whole into what it shows, and a
    // click on that button closes it. With a picture name, what the window shows after the
    // opening and after the wheel is kept under that name.
    void ExpectWholeAndReachable(Rml::Element* opener, const std::string& dialogId, const char* lastRowParent,
                                 const std::string& picture = "")
    {
        ASSERT_NE(opener, nullptr);
        ASSERT_FALSE(opener->IsClassSet("hidden"));
        ClickOn(opener);
        Rml::Element* dialog = nullptr;
        ASSERT_TRUE(TurnUntil([&] { return (dialog = Find(dialogId)) && !dialog->IsClassSet("hidden"); }));
        Rml::Element* rows = dialog->GetOwnerDocument()->GetElementById(lastRowParent);
        ASSERT_NE(rows, nullptr);
        Rml::Element* lastRow = rows->GetLastChild();
        ASSERT_NE(lastRow, nullptr);
        Rml::ElementList actions;
        dialog->GetElementsByClassName(actions, "dialog-actions");
        ASSERT_FALSE(actions.empty());
        Rml::Element* button = actions.front()->GetFirstChild();

        if (!picture.empty())
            Keep(picture + "-opened");
        const SDL_Point size = ScreenSize();
        const Rect window{0, 0, static_cast<float>(size.x), static_cast<float>(size.y)};
        EXPECT_TRUE(BorderBox(dialog).Within(window)) << BorderBox(dialog);

        // A wheel turned towards the user with the pointer over the dialog, further than any
        // dialog scrolls.
        const SDL_Point middle = ElementCentre(dialog);
        for (int notch = 0; notch < 40; ++notch)
            PushMouseWheel(Window(), middle.x, middle.y, 1);
        Turn();
        if (!picture.empty())
            Keep(picture + "-scrolled");
        const Rect shown = ShownBox(dialog);
        EXPECT_TRUE(BorderBox(lastRow).Within(shown)) << "last row " << BorderBox(lastRow) << " in " << shown;
        EXPECT_TRUE(BorderBox(button).Within(shown)) << "button " << BorderBox(button) << " in " << shown;
        // A dialog taller than it can show was scrolled to its end.
        const float range = dialog->GetScrollHeight() - dialog->GetClientHeight();
        if (range > 0)
        {
            EXPECT_FLOAT_EQ(dialog->GetScrollTop(), range);
            ++m_scrolled;
        }

        ClickOn(button);
        EXPECT_TRUE(TurnUntil([&] { return dialog->IsClassSet("hidden"); })) << "the button did not act";
    }

    int m_scrolled = 0;  // how many dialogs were taller than they could show
};

// One program per screen size and layout keeps each case's share of a busy machine small.
class DialogsOfFullMultiviews : public DialogsInWindow,
                                public ::testing::WithParamInterface<std::tuple<SDL_Point, int>>
{
protected:
    SDL_Point ScreenSize() const override { return std::get<0>(GetParam()); }
};

TEST_P(DialogsOfFullMultiviews, EveryDialogFitsAndItsLastRowIsReached)
{
    const int layout = std::get<1>(GetParam());
    // The cards show their record buttons for the multiviews they start with.
    for (int slot = 0; slot < CViewOverview::kSlotCount; ++slot)
        Settings().Vevizerors[slot] = FullMultiview(layout);
    StartShown();
    for (int slot = 0; slot < CViewOverview::kSlotCount; ++slot)
    {
        const std::string where = "layout-" + std::to_string(layout) + "-slot-" + std::to_string(slot);
        SCOPED_TRACE(where);
        // Pictures of the lower row's longest lists.
        const bool kept = (layout == 1 && slot == 4) || (layout == kLayoutOf4x4 && slot == 5);
        ExpectWholeAndReachable(Part(slot, "btn-menu"), "modal-edit-multiviewer", "source-settings",
                                kept ? "dialog-settings-" + where : "");
        ExpectWholeAndReachable(Part(slot, "btn-synchronized-record"), "modal-synchronized-recording",
                                "source-list", kept ? "dialog-synchronized-" + where : "");
    }
    // The full-screen view opens both dialogs at its top right.
    App().ShowFullscreen(4);
    ASSERT_TRUE(TurnUntil([&] { return Find("btn-menu") && Find("btn-exit"); }));
    SCOPED_TRACE("full screen");
    ExpectWholeAndReachable(Find("btn-menu"), "modal-edit-multiviewer", "source-settings");
    ExpectWholeAndReachable(Find("btn-synchronized-record"), "modal-synchronized-recording", "source-list");
    // A 4x4 multiview lists more sources than the settings dialog shows at every size.
    if (layout == kLayoutOf4x4)
        EXPECT_GT(m_scrolled, 0);
}

std::string ScreenAndLayoutName(const ::testing::TestParamInfo<std::tuple<SDL_Point, int>>& info)
{
    const SDL_Point size = std::get<0>(info.param);
    return std::to_string(size.x) + "x" + std::to_string(size.y) + "_layout" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogsOfFullMultiviews,
                         ::testing::Combine(::testing::ValuesIn(kOperatorScreens), ::testing::ValuesIn(kLayouts)),
                         ScreenAndLayoutName);

class DialogsOfEmptySlots : public DialogsInWindow, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }
};

// Empty slots open the new-multiviewer dialog over their cards; the application's settings open
// in the middle.
TEST_P(DialogsOfEmptySlots, EveryDialogFitsAndItsLastRowIsReached)
{
    for (int slot = 0; slot < CViewOverview::kSlotCount; ++slot)
        Settings().Vevizerors[slot] = VevizerorSettings();
    StartShown();
    for (int slot = 0; slot < CViewOverview::kSlotCount; ++slot)
    {
        SCOPED_TRACE("empty slot " + std::to_string(slot));
        ASSERT_TRUE(Card(slot)->IsClassSet("empty"));
        ExpectWholeAndReachable(Part(slot, "placeholder"), "modal-new-multiviewer", "layout-choices");
    }
    ExpectWholeAndReachable(Find("btn-app-settings"), "modal-app-settings", "modal-app-settings");
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogsOfEmptySlots, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
