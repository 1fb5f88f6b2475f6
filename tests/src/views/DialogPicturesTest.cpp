// What the user sees of the two dialogs and the custom-name editor at the window sizes an
// operator uses, kept as artefacts: every dialog stands whole inside the window, over the dimmed
// page.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>

#include <string>
#include <vector>

#include "App.h"
#include "DialogHostView.h"
#include "DialogTestApp.h"
#include "VevizerorSettings.h"

namespace multiviewer
{
namespace
{

struct WindowSize
{
    int width;
    int height;
};

VevizerorSettings Studio()
{
    VevizerorSettings settings(3);
    settings.Name = "Studio A";
    settings.RecordingDirectory = "/srv/recordings";
    const std::vector<std::string> names = {"CAM 1 (studio-a)", "CAM 2 (studio-a)", "", "CLOCK 24h",
                                            "GRAPHICS (playout)", "CAM 3 (studio-a)", "REPLAY (evs-1)"};
    for (size_t i = 0; i < names.size(); ++i)
        settings.Sources[i].SourceName = names[i];
    settings.Sources[1].CustomSourceName = "Wide shot";
    settings.Sources[0].ShowTallyIndicator = true;
    settings.Sources[1].ShowTallyIndicator = true;
    settings.Sources[4].ShowSourceName = true;
    settings.Sources[0].SelectedForSynchronizedRecording = true;
    settings.Sources[5].SelectedForSynchronizedRecording = true;
    settings.ShowAnalytics = true;
    settings.AudioSource = "CAM 1 (studio-a)";
    return settings;
}

// The element's box lies inside the picture, and its inside differs from the dimmed page beside
// it.
void ExpectWholeAndRaised(const ScreenPicture& picture, Rml::Element* element, const std::string& what)
{
    const int left = static_cast<int>(element->GetAbsoluteLeft());
    const int top = static_cast<int>(element->GetAbsoluteTop());
    const int right = left + static_cast<int>(element->GetOffsetWidth());
    const int bottom = top + static_cast<int>(element->GetOffsetHeight());
    EXPECT_GE(left, 0) << what;
    EXPECT_GE(top, 0) << what;
    EXPECT_LE(right, picture.width) << what;
    EXPECT_LE(bottom, picture.height) << what;
    ASSERT_GT(left, 2) << what << " has no page beside it";
    const uint8_t* page = picture.At(left - 2, top + 4);
    const uint8_t* inside = picture.At(left + 4, top + 4);
    EXPECT_NE(std::vector<uint8_t>(page, page + 3), std::vector<uint8_t>(inside, inside + 3)) << what;
}

TEST(DialogPictures, DialogsStandWholeInTheWindowAtEverySize)
{
    CDialogTestApp& app = CDialogTestApp::Get();
    app.Reset();
    const WindowSize sizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    for (const WindowSize& size : sizes)
    {
        const std::string suffix = std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
        SCOPED_TRACE(suffix);
        AppInstance->SetVevizeror(1, Studio());
        app.Shot("dialog-host-" + suffix, size.width, size.height);

        Rml::ElementList buttons;
        app.Host().GetDocument()->GetElementsByClassName(buttons, "btn-menu");
        app.Click(buttons.at(1));
        ScreenPicture picture = app.Shot("dialog-settings-" + suffix, size.width, size.height);
        ExpectWholeAndRaised(picture, app.Element("modal-edit-multiviewer"), "settings dialog");

        Rml::ElementList pencils;
        app.Host().GetDocument()->GetElementsByClassName(pencils, "btn-edit-sourcename");
        app.Click(pencils.at(1));
        picture = app.Shot("dialog-custom-name-" + suffix, size.width, size.height);
        ExpectWholeAndRaised(picture, app.Element("modal-edit-custom-source-name"), "custom-name editor");
        app.Reset();

        AppInstance->SetVevizeror(1, Studio());
        buttons.clear();
        app.Host().GetDocument()->GetElementsByClassName(buttons, "btn-synchronized-record");
        app.Click(buttons.at(1));
        picture = app.Shot("dialog-synchronized-" + suffix, size.width, size.height);
        ExpectWholeAndRaised(picture, app.Element("modal-synchronized-recording"), "synchronized dialog");
        app.Reset();
    }
}

}  // namespace
}  // namespace multiviewer
