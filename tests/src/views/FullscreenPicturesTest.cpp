// What the operator sees of the full-screen view on the screens in use, kept as artefacts: a live
// 2 x 2 with one cell recording, the mixer, the audio-swap dialog, the settings dialog and the
// faded controls, and the slot's toolbar. The dialogs stand whole inside the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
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

// The rows of a picture's rectangle with a pixel that passes the test, first to last.
struct InkRows
{
    int first = -1;
    int last = -1;
    float Middle() const { return (static_cast<float>(first) + static_cast<float>(last)) / 2.0f; }
};

template <typename Ink>
InkRows RowsWith(const ScreenPicture& picture, int left, int right, int top, int bottom, Ink ink)
{
    InkRows rows;
    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            if (ink(picture.At(x, y)))
            {
                rows.last = y;
                if (rows.first < 0)
                    rows.first = y;
                break;
            }
        }
    }
    return rows;
}

// The toolbar's labels stand in the middle of their buttons, RECORD's level with SETTINGS's, and
// the record button's red dot in the middle of its label's letters.
TEST_P(FullscreenPictures, ToolbarLabelsStandInTheMiddleOfTheirButtons)
{
    VevizerorSettings settings = Multiview(2, {"CAM 1", "CAM 2", "", "CLOCK 24h"});
    settings.RecordingDirectory = "/srv/recordings";
    settings.SynchronizedRecording = true;
    settings.Sources[0].SelectedForSynchronizedRecording = true;
    StartWith(settings);
    Turn();
    const ScreenPicture picture = Keep("fullscreen-toolbar");

    // The labels' letters are the light text on the raised button; the dot is the only red.
    const auto letter = [](const uint8_t* pixel) { return std::min({pixel[0], pixel[1], pixel[2]}) > 128; };
    const auto red = [](const uint8_t* pixel) { return pixel[0] > 150 && pixel[0] - pixel[1] > 100; };
    // Rows inside the button's border, across the child's columns.
    const auto rowsOf = [&](Rml::Element* button, Rml::Element* child, auto ink) {
        const int top = static_cast<int>(std::ceil(button->GetAbsoluteTop() + button->GetClientTop()));
        const int bottom = static_cast<int>(button->GetAbsoluteTop() + button->GetClientTop() + button->GetClientHeight());
        const int left = static_cast<int>(child->GetAbsoluteLeft());
        InkRows rows = RowsWith(picture, left, left + static_cast<int>(child->GetOffsetWidth()), top, bottom, ink);
        EXPECT_GE(rows.first, 0) << button->GetId() << ": nothing drawn";
        // Free rows above and below, inside the border.
        return std::tuple{rows, rows.first - top, bottom - 1 - rows.last};
    };
    Rml::Element* settingsButton = El("btn-menu");
    Rml::Element* recordButton = El("btn-synchronized-record");
    ASSERT_FALSE(recordButton->IsClassSet("hidden"));
    EXPECT_FALSE(El("btn-synchronized-record-stop")->IsVisible()) << "a hidden button shows";
    ASSERT_EQ(recordButton->GetNumChildren(), 2);
    const auto [settingsLabel, settingsAbove, settingsBelow] = rowsOf(settingsButton, settingsButton->GetFirstChild(), letter);
    const auto [recordLabel, recordAbove, recordBelow] = rowsOf(recordButton, recordButton->GetChild(1), letter);
    const auto [dot, dotAbove, dotBelow] = rowsOf(recordButton, recordButton->GetChild(0), red);

    EXPECT_LE(std::abs(settingsAbove - settingsBelow), 2) << "SETTINGS: " << settingsAbove << " rows above, "
                                                          << settingsBelow << " below";
    EXPECT_LE(std::abs(recordAbove - recordBelow), 2) << "RECORD: " << recordAbove << " rows above, " << recordBelow
                                                      << " below";
    EXPECT_LE(std::abs(recordLabel.first - settingsLabel.first), 1) << "the labels' tops";
    EXPECT_LE(std::abs(recordLabel.last - settingsLabel.last), 1) << "the labels' baselines";
    EXPECT_LE(std::abs(dot.Middle() - recordLabel.Middle()), 1.0f)
        << "the dot's rows " << dot.first << "-" << dot.last << ", the label's " << recordLabel.first << "-"
        << recordLabel.last;
}

INSTANTIATE_TEST_SUITE_P(Screens, FullscreenPictures, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
