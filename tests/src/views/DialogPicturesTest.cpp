// What the user sees of the two dialogs and the custom-name editor on the screens an operator
// uses, kept as artefacts: every dialog stands whole inside the window, over the dimmed page.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>

#include <cmath>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "VevizerorSettings.h"

namespace multiviewer
{
namespace
{

VevizerorSettings Studio()
{
    VevizerorSettings settings = Multiview(3, {"CAM 1 (studio-a)", "CAM 2 (studio-a)", "", "CLOCK 24h",
                                               "GRAPHICS (playout)", "CAM 3 (studio-a)", "REPLAY (evs-1)"});
    settings.Name = "Studio A";
    settings.RecordingDirectory = "/srv/recordings";
    settings.Sources[1].CustomSourceName = "Wide shot";
    settings.Sources[0].ShowTallyIndicator = true;
    settings.Sources[1].ShowTallyIndicator = true;
    settings.Sources[4].ShowSourceName = true;
    settings.Sources[0].SelectedForSynchronizedRecording = true;
    settings.Sources[5].SelectedForSynchronizedRecording = true;
    settings.ShowAnalytics = true;
    settings.AudioSource = "CAM 1 (studio-a)";
    // Its compositor runs behind the dialogs for the whole test: at ten frames a second it
    // leaves a busy machine's cores to the window's turns.
    settings.VevizerorResolution = 10;  // 1080p10
    return settings;
}

class DialogPictures : public CDialogTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    // The element's box lies inside the picture, and its inside differs from the dimmed page
    // beside it.
    static void ExpectWholeAndRaised(const ScreenPicture& picture, Rml::Element* element, const std::string& what)
    {
        const int left = static_cast<int>(element->GetAbsoluteLeft());
        const int top = static_cast<int>(element->GetAbsoluteTop());
        EXPECT_GE(top, 0) << what;
        EXPECT_LE(left + static_cast<int>(element->GetOffsetWidth()), picture.width) << what;
        EXPECT_LE(top + static_cast<int>(element->GetOffsetHeight()), picture.height) << what;
        ASSERT_GT(left, 2) << what << " has no page beside it";
        const uint8_t* page = picture.At(left - 2, top + 4);
        const uint8_t* inside = picture.At(left + 4, top + 4);
        EXPECT_NE(std::vector<uint8_t>(page, page + 3), std::vector<uint8_t>(inside, inside + 3)) << what;
    }

    // What the element holds fits inside it, and no scroll bar is drawn along its right edge:
    // the edge's inside shows the raised panel from top to bottom.
    static void ExpectNoScrollBar(const ScreenPicture& picture, Rml::Element* element, const std::string& what)
    {
        constexpr float kRounding = 0.01f;  // of sizes in dp at fractional pixel ratios
        EXPECT_LE(element->GetScrollHeight(), element->GetClientHeight() + kRounding) << what;
        EXPECT_LE(element->GetScrollWidth(), element->GetClientWidth() + kRounding) << what;
        constexpr uint32_t kRaised = 0x272b30;
        const int right = static_cast<int>(element->GetAbsoluteLeft() + element->GetClientLeft() +
                                           element->GetClientWidth()) - 3;  // inside the track
        const int top = static_cast<int>(std::ceil(element->GetAbsoluteTop() + element->GetClientTop()));
        const int bottom = static_cast<int>(element->GetAbsoluteTop() + element->GetClientTop() +
                                            element->GetClientHeight());
        // The rounded corners are left out.
        for (int y = top + 8; y < bottom - 8; ++y)
            ASSERT_TRUE(picture.IsNear(right, y, kRaised)) << what << ": a scroll bar at (" << right << ", " << y << ")";
    }
};

TEST_P(DialogPictures, DialogsStandWholeInTheWindow)
{
    StartHost();
    App().SetVevizeror(1, Studio());
    Turn();
    Keep("dialog-host");

    Click(OfClass("btn-menu").at(1));
    ExpectWholeAndRaised(Keep("dialog-settings"), Element("modal-edit-multiviewer"), "settings dialog");
    Click(OfClass("btn-edit-sourcename").at(1));
    const ScreenPicture editor = Keep("dialog-custom-name");
    ExpectWholeAndRaised(editor, Element("modal-edit-custom-source-name"), "custom-name editor");
    ExpectNoScrollBar(editor, Element("modal-edit-custom-source-name"), "custom-name editor");
    HideDialogs();

    Click(OfClass("btn-synchronized-record").at(1));
    ExpectWholeAndRaised(Keep("dialog-synchronized"), Element("modal-synchronized-recording"), "synchronized dialog");
}

// A name of 120 CJK characters (360 bytes) stands whole in its field, scrolled to the caret at its
// end, and the custom name of as many in its editor; the dialog keeps its shape around them.
TEST_P(DialogPictures, LongCjkNamesStandInTheirFields)
{
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "\u6771\u4eac\u653e";
    VevizerorSettings settings = Studio();
    settings.Name = name;
    settings.Sources[1].CustomSourceName = name;
    StartHost();
    App().SetVevizeror(1, settings);
    Turn();

    Click(OfClass("btn-menu").at(1));
    EXPECT_EQ(Element("multiviewer-name")->GetAttribute<Rml::String>("value", ""), name);
    ExpectWholeAndRaised(Keep("dialog-settings-long-name"), Element("modal-edit-multiviewer"), "settings dialog");
    Click(OfClass("btn-edit-sourcename").at(1));
    EXPECT_EQ(Element("custom-source-name")->GetAttribute<Rml::String>("value", ""), name);
    const ScreenPicture editor = Keep("dialog-custom-name-long-name");
    ExpectWholeAndRaised(editor, Element("modal-edit-custom-source-name"), "custom-name editor");
    ExpectNoScrollBar(editor, Element("modal-edit-custom-source-name"), "custom-name editor");
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogPictures, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
