// What the operator sees of the full-screen view on the screens in use, kept as artefacts: a live
// 2 x 2 with one cell recording, the mixer, the audio-swap dialog, the settings dialog and the
// faded controls. The dialogs stand whole inside the window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "FullscreenFixture.h"
#include "NdiTestSupport.h"
#include "TempFolder.h"
#include "VevizerorSettings.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

class FullscreenPictures : public CFullscreenTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    static void ExpectInside(const ScreenPicture& picture, Rml::Element* element, const std::string& what)
    {
        EXPECT_GE(element->GetAbsoluteLeft(), 0) << what;
        EXPECT_GE(element->GetAbsoluteTop(), 0) << what;
        EXPECT_LE(element->GetAbsoluteLeft() + element->GetOffsetWidth(), picture.width) << what;
        EXPECT_LE(element->GetAbsoluteTop() + element->GetOffsetHeight(), picture.height) << what;
    }
};

TEST_P(FullscreenPictures, LiveCellsRecordingAndTheAudioDialogs)
{
    Seams().MakeCompositor = nullptr;  // the program's own compositors, fed by the test sources
    CRecorderOnPath recorder;
    CTempFolder recordings;
    const auto sources = StartTestSource({"-n", "CAM 1", "-n", "CAM 2", "-n", "STAGE WIDE", "-n", "Mic & Line <2>",
                                          "--width", "640", "--height", "360", "--fps", "25", "--pattern", "moving",
                                          "--audio", "--levels", "-20,-20,-20,-20,-20,-20,-20,-20"});
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(sources->WaitForLine("ready ", 60s).substr(6));
    VevizerorSettings settings = Multiview(2, {names[0], names[1], names[2], "CLOCK 24h"});
    settings.Name = "Studio A";
    settings.RecordingDirectory = recordings.Path();
    settings.AudioSource = names[0];
    // The pictures are the same at ten frames a second as at thirty, and the program's own
    // compositor (the whole pipeline on the CPU in this build) then takes a third of the machine
    // it would: on a busy machine the window's turns get the rest.
    settings.VevizerorResolution = 10;  // 1080p10
    for (SourceSettings& source : settings.Sources)
        source.ShowSourceName = source.ShowTallyIndicator = source.ShowAudioMeter = true;
    StartWith(settings);

    Click(Control("btn-record", 1));
    ASSERT_TRUE(TurnUntil([&] {
        return Live().Sources[1].Recording->SecondsRecorded >= 2 && Live().Sources[0].AudioChannelCount == 8;
    }));
    MoveTo(GetParam().x / 2, GetParam().y / 3);
    Turn();
    Keep("fullscreen-controls");

    Click(Control("btn-mixer", 0));
    ExpectInside(Keep("fullscreen-mixer"), El("modal-mixing-matrix"), "mixer");
    Dismiss();

    ClickByCode(Control("btn-audio-swap", 1));
    Turn();
    ExpectInside(Keep("fullscreen-audio-swap"), El("modal-audio-swap"), "audio swap");
    Dismiss();

    Click(El("btn-menu"));
    ExpectInside(Keep("fullscreen-settings"), El("modal-edit-multiviewer"), "settings dialog");
    Dismiss();

    m_now += 10;
    const auto faded = std::chrono::steady_clock::now() + 3000ms;  // the fade's transition
    while (std::chrono::steady_clock::now() < faded)
        Turn();
    ASSERT_TRUE(Faded());
    Keep("fullscreen-faded");

    Click(Control("btn-stop", 1));
    ASSERT_TRUE(TurnUntil([&] { return Live().Sources[1].Recording->State == RecordingState::Idle; }));
}

INSTANTIATE_TEST_SUITE_P(Screens, FullscreenPictures, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
