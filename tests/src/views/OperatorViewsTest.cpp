// The overview and the full-screen view as an operator meets them on the screens in use: the
// custom-name editor beside its dialog, the picture whole below the title bar, the cells' controls
// clear of the audio meters, the mixer inside the window and the signs of a recording through the
// fade-out. Each case runs at 1280x720, 1920x1080 and 3840x2160 (desktop scale 2) and keeps the
// pictures it checks.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CellFit.h"
#include "FullscreenFixture.h"
#include "FullscreenPictureArea.h"
#include "NdiTestSupport.h"
#include "RecordingHandler.h"
#include "Rocket.h"
#include "TempFolder.h"
#include "TestCompositors.h"
#include "VevizerorLayout.h"
#include "VevizerorSettings.h"
#include "ViewOverview.h"

namespace multiviewer
{
namespace
{

using namespace std::chrono_literals;

struct Box
{
    float left = 0, top = 0, right = 0, bottom = 0;

    bool Meets(const Box& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    bool Inside(float width, float height) const { return left >= 0 && top >= 0 && right <= width && bottom <= height; }
};

std::ostream& operator<<(std::ostream& out, const Box& box)
{
    return out << "(" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ")";
}

Box BoxOf(Rml::Element* element)
{
    const float left = element->GetAbsoluteLeft(), top = element->GetAbsoluteTop();
    return {left, top, left + element->GetOffsetWidth(), top + element->GetOffsetHeight()};
}

// Pixels of the grab inside the box that pass the test.
int CountPixels(const ScreenPicture& picture, const Box& box, const std::function<bool(const uint8_t*)>& test)
{
    int count = 0;
    for (int y = std::max(0, static_cast<int>(box.top)); y < std::min(picture.height, static_cast<int>(box.bottom)); ++y)
        for (int x = std::max(0, static_cast<int>(box.left)); x < std::min(picture.width, static_cast<int>(box.right)); ++x)
            count += test(picture.At(x, y)) ? 1 : 0;
    return count;
}

bool IsLight(const uint8_t* pixel)
{
    return pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
}

// The recording red (#e5484d) of the theme, give or take the blending.
bool IsRecordingRed(const uint8_t* pixel)
{
    return pixel[0] > 200 && pixel[1] < 110 && pixel[2] < 120;
}

bool IsMeterGreen(const uint8_t* pixel)
{
    return pixel[1] > 120 && pixel[0] < 110 && pixel[2] < 110;
}

class OperatorViews : public CFullscreenTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }

    void SetUp() override
    {
        // A 4K screen usually runs at twice the desktop scale.
        if (GetParam().x >= 3840)
            m_scale.emplace("2");
        CFullscreenTest::SetUp();
    }

    float Dp() { return App().GetRocket()->GetContext()->GetDensityIndependentPixelRatio(); }

    // The title bar's rectangle in the window.
    Box Titlebar() { return BoxOf(Find("buttons")->GetOwnerDocument()); }

    // The first element of the class in the view's document whose "data-source" is source (any
    // when source is -1).
    static Rml::Element* OfClass(CView& view, const std::string& className, int source = -1)
    {
        Rml::ElementList elements;
        view.GetDocument()->GetElementsByClassName(elements, className);
        for (Rml::Element* element : elements)
        {
            if (source < 0 || element->GetAttribute<int>("data-source", -1) == source)
                return element;
        }
        return nullptr;
    }

    // Opens the settings dialog with the button, then the custom-name editor of source 1, and
    // checks where the editor stands; closes both again.
    void ExpectEditorBesideDialog(CView& view, Rml::Element* openButton, const std::string& picture)
    {
        Click(openButton);
        Rml::Element* dialog = view.GetElementById("modal-edit-multiviewer");
        Rml::Element* editor = view.GetElementById("modal-edit-custom-source-name");
        ASSERT_FALSE(dialog->IsClassSet("hidden"));
        Rml::Element* pencil = OfClass(view, "btn-edit-sourcename", 1);
        ASSERT_NE(pencil, nullptr);
        Click(pencil);
        ASSERT_FALSE(editor->IsClassSet("hidden"));
        Keep(picture);
        EXPECT_NEAR(editor->GetAbsoluteLeft(), dialog->GetAbsoluteLeft() + 18 * Dp(), 1.0f) << "beside the dialog";
        const Box pencilBox = BoxOf(pencil);
        const Box editorBox = BoxOf(editor);
        EXPECT_NEAR((editorBox.top + editorBox.bottom) / 2, (pencilBox.top + pencilBox.bottom) / 2, 1.0f)
            << "centred on the pencil's row";
        EXPECT_TRUE(editorBox.Inside(GetParam().x, GetParam().y)) << editorBox;
        Rml::ElementList closers;
        editor->GetElementsByClassName(closers, "dismiss-modal");
        Click(closers.at(0));
        EXPECT_FALSE(dialog->IsClassSet("hidden")) << "the editor closes alone";
        Rml::ElementList done;
        dialog->GetElementsByClassName(done, "dismiss-modal");
        Click(done.at(0));
        EXPECT_TRUE(dialog->IsClassSet("hidden"));
    }

    // Holds a made-up single-source or synchronized recording of the live record's source in the
    // state Recording: its last timecode stands an hour ahead, so the handler never finds it
    // silent however slowly the test turns.
    void KeepRecording(int source, double seconds)
    {
        SourceRecording& recording = *Live().Sources[source].Recording;
        recording.StartTimeMs = HandlerNowMs();
        recording.FirstTimecode = 1;
        recording.LastTimecodeTimeMs = HandlerNowMs() + 3600 * 1000;
        recording.SecondsRecorded = seconds;
        recording.State = RecordingState::Recording;
    }

    // A movement of the pointer over the picture, which the view takes for one wherever the
    // pointer stood: the fade-out counts from it.
    void MovePointer()
    {
        MoveTo(GetParam().x / 2, GetParam().y / 2);
        Turn();
        MoveTo(GetParam().x / 2 + 10, GetParam().y / 2 + 10);
        Turn();
        ASSERT_FALSE(Faded());
    }

    std::optional<ScopedDesktopScale> m_scale;
};

// The pencil of a source row opens the custom-name editor 18 dp right of the settings dialog's
// left edge, centred on the pencil's row: in the overview for a card of each column, and in the
// full-screen view.
TEST_P(OperatorViews, NameEditorOpensBesideTheOverviewsDialog)
{
    for (int slot = 0; slot < 3; ++slot)
        Settings().Vevizerors[slot] = Multiview(2, {"CAM 1", "CAM 2", "CAM 3", "CAM 4"});
    Seams().MakeCompositor = IdleCompositors();
    Start();
    Turn(2);
    auto* overview = dynamic_cast<CViewOverview*>(App().GetCurrentView());
    ASSERT_NE(overview, nullptr);
    Rml::ElementList menus;
    overview->GetDocument()->GetElementsByClassName(menus, "btn-menu");
    ASSERT_GE(menus.size(), 3u);
    for (int slot = 0; slot < 3; ++slot)
    {
        SCOPED_TRACE("overview slot " + std::to_string(slot));
        ExpectEditorBesideDialog(*overview, menus[slot], "name-editor-overview-slot" + std::to_string(slot));
    }
}

TEST_P(OperatorViews, NameEditorOpensBesideTheFullScreenViewsDialog)
{
    StartWith(Multiview(2, {"CAM 1", "CAM 2", "CAM 3", "CAM 4"}));
    ExpectEditorBesideDialog(View(), El("btn-menu"), "name-editor-fullscreen");
}

// The picture stands whole below the title bar: the cells, a top-row cell's recording sign and the
// view's toolbar lie below the bar, and the frame-rate box of the picture's top-left corner shows in
// the window.
TEST_P(OperatorViews, NothingOfThePictureLiesUnderTheTitleBar)
{
    Seams().MakeCompositor = nullptr;  // the program's own compositor draws the frame-rate box
    CTempFolder recordings;
    const auto source =
        StartTestSource({"-n", "DARK", "--width", "640", "--height", "360", "--fps", "25", "--pattern", "solid",
                         "--color", "16,128,128"});
    const std::string name = source->WaitForLine("ready ", 60s).substr(6);
    VevizerorSettings settings = Multiview(2, {name, name, name, name});
    settings.ShowAnalytics = true;
    settings.RecordingDirectory = recordings.Path();
    StartWith(settings);
    KeepRecording(1, 65);  // the top right cell
    Turn();
    const Box bar = Titlebar();
    const Box picture = BoxOf(El("img-fullscreen"));
    // The frame-rate box, 1/75 of the picture's height, in the picture's top-left corner: cell 0's
    // alone. The cell below shows the same frame of the same source without it, so text that
    // only cell 0 shows there is the box's.
    const float scale = (picture.right - picture.left) / 1920.0f;
    const Box rateBox{picture.left, picture.top, picture.left + 95 * scale, picture.top + 1080 / 75 * scale};
    const float cellBelow = 540 * scale;
    const auto rateText = [&](const ScreenPicture& shown) {
        int pixels = 0;
        for (int y = static_cast<int>(rateBox.top); y < static_cast<int>(rateBox.bottom); ++y)
            for (int x = static_cast<int>(rateBox.left); x < static_cast<int>(rateBox.right); ++x)
                pixels += IsLight(shown.At(x, y)) && !IsLight(shown.At(x, y + static_cast<int>(cellBelow)));
        return pixels;
    };
    ASSERT_TRUE(TurnUntil([&] { return rateText(Grab()) > 5; })) << "no frame-rate text at the picture's top left corner " << rateBox;
    MoveTo(GetParam().x / 2, GetParam().y / 2);
    Turn();
    const ScreenPicture shown = Keep("fullscreen-below-titlebar");

    EXPECT_LE(bar.bottom, picture.top) << "bar " << bar << ", picture " << picture;
    EXPECT_NEAR((picture.right - picture.left) / (picture.bottom - picture.top), 16.0f / 9.0f, 0.01f);
    EXPECT_TRUE(picture.Inside(GetParam().x, GetParam().y)) << picture;
    Rml::ElementList cells;
    View().GetDocument()->GetElementsByClassName(cells, "rect");
    ASSERT_EQ(cells.size(), 4u);
    for (Rml::Element* cell : cells)
        EXPECT_FALSE(BoxOf(cell).Meets(bar)) << BoxOf(cell);
    Rml::Element* sign = Control("timer-record", 1);
    ASSERT_TRUE(sign->IsClassSet("recording"));
    EXPECT_FALSE(BoxOf(sign).Meets(bar)) << "recording sign " << BoxOf(sign);
    EXPECT_GT(CountPixels(shown, BoxOf(sign), IsRecordingRed), 0) << "the sign is red";
    EXPECT_FALSE(BoxOf(El("toolbar")).Meets(bar)) << "toolbar " << BoxOf(El("toolbar"));
}

// The record, "Rec", speaker and mixer chips of every cell leave each audio meter of the picture
// (bar and channel number) in view, for sources of 16 channels in a 2 x 2 and a 4 x 4.
TEST_P(OperatorViews, CellControlsLeaveTheAudioMetersInView)
{
    Seams().MakeCompositor = nullptr;  // the program's compositor draws the meters
    CTempFolder recordings;
    const auto sources = StartTestSource({"-n", "A", "-n", "B", "-n", "C", "-n", "D", "--width", "640", "--height",
                                          "360", "--fps", "25", "--pattern", "solid", "--color", "16,128,128",
                                          "--audio", "--levels",
                                          "-6,-6,-6,-6,-6,-6,-6,-6,-6,-6,-6,-6,-6,-6,-6,-6"});
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i)
        names.push_back(sources->WaitForLine("ready ", 60s).substr(6));
    for (int layout : {2, 4})
    {
        SCOPED_TRACE("layout " + std::to_string(layout));
        std::vector<std::string> cellNames;
        for (int i = 0; i < CellCount(layout); ++i)
            cellNames.push_back(names[static_cast<size_t>(i) % names.size()]);
        VevizerorSettings settings = Multiview(layout, cellNames);
        settings.RecordingDirectory = recordings.Path();
        settings.AudioSource = names[0];  // mixers shown on its cells
        for (SourceSettings& source : settings.Sources)
            source.ShowAudioMeter = source.ShowSourceName = source.ShowTallyIndicator = true;
        if (layout == 2)
            StartWith(settings);
        else
        {
            App().SetVevizeror(0, settings);
            ShowSlot(0);
        }
        MoveTo(GetParam().x / 2, GetParam().y / 2);

        // The meters of the composed picture (1920 x 1080) in window pixels: each bar at full
        // scale with its channel number under it.
        const Box picture = BoxOf(El("img-fullscreen"));
        const float scale = (picture.right - picture.left) / 1920.0f;
        const VevizerorLayout tiles(1920, 1080, layout);
        std::vector<Box> meters;
        for (const Rectangle& tile : tiles.GetTiles())
        {
            const int v = tiles.GetMeterBarWidth(tile), b = tiles.GetBorderWidth(tile);
            const int base = tile.y2 - v - b - 30;
            const int fitted = FitSixteenByNine(tile).x;
            for (int k = 0; k < 16; ++k)
            {
                const int x = (b + fitted + v * (2 * k + 1)) & ~1;
                const int right = std::min(x + (v & ~1), static_cast<int>(tile.x2));
                if (x >= tile.x2)
                    break;
                meters.push_back({picture.left + x * scale, picture.top + (tile.y1 + v - 2) * scale,
                                  picture.left + right * scale, picture.top + (base + 12) * scale});
            }
        }
        ASSERT_TRUE(TurnUntil([&] { return CountPixels(Grab(), meters.front(), IsMeterGreen) > 0; }))
            << "no meter drawn at " << meters.front();
        const ScreenPicture shown = Keep("fullscreen-meters-layout" + std::to_string(layout));
        EXPECT_GT(CountPixels(shown, meters[15], IsMeterGreen), 0) << "the 16th meter of the first cell";

        int chips = 0;
        for (const char* className : {"btn-record", "btn-stop", "timer-record", "btn-speaker", "btn-mixer"})
        {
            Rml::ElementList elements;
            View().GetDocument()->GetElementsByClassName(elements, className);
            for (Rml::Element* chip : elements)
            {
                if (chip->IsClassSet("hidden") || chip->GetOffsetWidth() <= 0)
                    continue;
                ++chips;
                for (const Box& meter : meters)
                    EXPECT_FALSE(BoxOf(chip).Meets(meter)) << className << " " << BoxOf(chip) << " meter " << meter;
            }
        }
        EXPECT_EQ(chips, CellCount(layout) * 3 + CellCount(layout) / 4) << "record, Rec and speaker; mixers of A";
    }
}

// The mixer of a bottom-row cell opens above its button and stands whole inside the window; a
// top-row cell's opens below its button.
TEST_P(OperatorViews, MixerOpensInsideTheWindow)
{
    VevizerorSettings settings = Multiview(2, {"CAM 1", "CAM 2", "CAM 1", "CAM 2"});
    settings.AudioSource = "CAM 1";
    for (SourceSettings& source : settings.Sources)
        source.AudioChannelCount = 16;
    StartWith(settings);
    Rml::Element* mixer = El("modal-mixing-matrix");
    for (const auto& [cell, above] : {std::pair{0, false}, std::pair{2, true}})
    {
        SCOPED_TRACE("cell " + std::to_string(cell));
        Rml::Element* button = Control("btn-mixer", cell);
        ASSERT_NE(button, nullptr);
        Click(button);
        ASSERT_FALSE(mixer->IsClassSet("hidden"));
        Keep("fullscreen-mixer-cell" + std::to_string(cell));
        const Box dialog = BoxOf(mixer);
        EXPECT_TRUE(dialog.Inside(GetParam().x, GetParam().y)) << dialog;
        EXPECT_EQ(mixer->IsClassSet("above"), above);
        const Box anchor = BoxOf(button);
        if (above)
            EXPECT_LE(dialog.bottom, anchor.top) << "above its button";
        else
            EXPECT_GE(dialog.top, anchor.bottom) << "below its button";
        // The arrow points at the button.
        const Box arrow = BoxOf(El("modal-mixing-arrow"));
        EXPECT_NEAR((arrow.left + arrow.right) / 2, (anchor.left + anchor.right) / 2, 2.0f);
        Dismiss();
    }
}

// A recording cell keeps a red sign with its running time through the fade-out, which still hides
// the buttons: a single-source recording's timer, and a synchronized recording's cell sign with
// the toolbar's count and time.
TEST_P(OperatorViews, RecordingSignsOutlastTheFade)
{
    CTempFolder recordings;
    VevizerorSettings settings = Multiview(2, {"CAM 1", "CAM 2", "CAM 3", "CAM 4"});
    settings.RecordingDirectory = recordings.Path();
    StartWith(settings);
    KeepRecording(0, 65);
    Turn();
    Rml::Element* stop = Control("btn-stop", 0);
    Rml::Element* sign = Control("timer-record", 0);
    ASSERT_FALSE(stop->IsClassSet("hidden"));
    ASSERT_TRUE(sign->IsClassSet("recording"));
    EXPECT_EQ(TextOf(sign), "00:01:05");
    Rml::Element* speaker = Control("btn-speaker", 0);

    MovePointer();
    Turn(2);
    const ScreenPicture before = Keep("fullscreen-recording");
    ASSERT_GT(CountPixels(before, BoxOf(stop), IsLight), 0) << "the stop button's square";
    ASSERT_GT(CountPixels(before, BoxOf(speaker), IsLight), 0) << "the speaker";
    EXPECT_GT(CountPixels(before, BoxOf(sign), IsRecordingRed), 0) << "a red sign, not a white timer";

    // 6 s after the last movement; the fade's transition runs in real time.
    m_now += 6;
    Turn();
    ASSERT_TRUE(Faded());
    ASSERT_TRUE(TurnUntil([&] {
        const ScreenPicture shown = Grab();
        return CountPixels(shown, BoxOf(stop), IsLight) == 0 && CountPixels(shown, BoxOf(speaker), IsLight) == 0;
    })) << "the buttons never faded";
    const ScreenPicture faded = Keep("fullscreen-recording-faded");
    EXPECT_GT(CountPixels(faded, BoxOf(sign), IsRecordingRed), 0) << "the red sign";
    EXPECT_GT(CountPixels(faded, BoxOf(sign), IsLight), 0) << "its running time";
    EXPECT_EQ(TextOf(sign), "00:01:05");

    // A synchronized recording: the cell's record dot, and the toolbar's count and time.
    VevizerorSettings synchronized = Live();
    synchronized.SynchronizedRecording = true;
    synchronized.Sources[0].Recording->Reset();
    App().SetVevizeror(0, synchronized);
    Live().Sources[3].SelectedForSynchronizedRecording = true;
    KeepRecording(3, 125);
    ShowSlot(0);
    Rml::Element* dot = Control("recording-indicator", 3);
    ASSERT_FALSE(dot->IsClassSet("hidden"));
    ASSERT_FALSE(El("synchronized-record-status")->IsClassSet("hidden"));
    Rml::Element* toolbarStop = El("btn-synchronized-record-stop");
    ASSERT_FALSE(toolbarStop->IsClassSet("hidden"));
    MovePointer();
    Turn();
    Keep("fullscreen-synchronized-recording");
    m_now += 6;
    Turn();
    ASSERT_TRUE(Faded());
    ASSERT_TRUE(TurnUntil([&] { return CountPixels(Grab(), BoxOf(toolbarStop), IsLight) == 0; })) << "the toolbar's buttons never faded";
    const ScreenPicture syncFaded = Keep("fullscreen-synchronized-faded");
    EXPECT_GT(CountPixels(syncFaded, BoxOf(dot), IsRecordingRed), 0) << "the cell's record dot";
    EXPECT_EQ(TextOf(El("synchronized-record-status")), "Recording 1 source");
    EXPECT_GT(CountPixels(syncFaded, BoxOf(El("synchronized-record-status")), IsLight), 0) << "the count";
    EXPECT_GT(CountPixels(syncFaded, BoxOf(El("synchronized-record-timer")), IsRecordingRed), 0) << "the time";
    EXPECT_EQ(TextOf(El("synchronized-record-timer")), "00:02:05");
}

INSTANTIATE_TEST_SUITE_P(Screens, OperatorViews, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
