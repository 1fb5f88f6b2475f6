// The overview in the application's window: its cards follow the slots, its dialogs make, remove
// and reset multiviews, its settings reach the settings file and the window, and its recording
// lines and buttons follow the recorders.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControlSelect.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OverviewFixture.h"
#include "ViewEditVevizerorer.h"
#include "RenderDevice.h"
#include "Rocket.h"

namespace multiviewer
{
namespace
{

// Slots in use show their names (markup characters as text) and switch their previews on; an
// empty slot shows "empty", its NDI switch off and no preview; a preview picture reaches its
// card's thumbnail.
TEST_F(Overview, CardsShowTheSlotsAndTheirLiveThumbnails)
{
    NameSlot(0, "a<b");
    Settings().Vevizerors[0].NdiOutput = true;
    NameSlot(2, "Studio A", 3);
    StartShown();

    EXPECT_EQ(Inner(Part(0, "title")), "a&lt;b");
    EXPECT_FALSE(Card(0)->IsClassSet("empty"));
    EXPECT_TRUE(Part(0, "btn-toggle-ndi-output")->IsClassSet("on"));
    EXPECT_FALSE(Part(2, "btn-toggle-ndi-output")->IsClassSet("on"));
    for (int slot : {1, 3, 4, 5})
    {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(Card(slot)->IsClassSet("empty"));
        EXPECT_EQ(Inner(Part(slot, "title")), "empty");
        EXPECT_FALSE(Part(slot, "btn-toggle-ndi-output")->IsClassSet("on"));
        EXPECT_EQ(App().GetTransmitter(slot), nullptr);
        EXPECT_EQ(Part(slot, "vevizeror-img")->GetAttribute<std::string>("src", ""), "video://" + std::to_string(slot));
    }
    ASSERT_NE(App().GetTransmitter(0), nullptr);
    EXPECT_TRUE(App().GetTransmitter(0)->IsPreviewEnabled());

    // The next turns upload the pictures and draw them.
    ASSERT_TRUE(PushPreview(*App().GetTransmitter(0), SolidPreviewFrame(320, 180, 0x30a46c)));
    ASSERT_TRUE(PushPreview(*App().GetTransmitter(2), SolidPreviewFrame(320, 180, 0x3d8bfd)));
    Turn(2);
    const ScreenPicture shown = Grab();
    SaveArtefact(shown, "overview-cards.png");
    for (const auto& [slot, colour] : {std::pair{0, 0x30a46cu}, std::pair{2, 0x3d8bfdu}})
    {
        const SDL_Point centre = ElementCentre(Part(slot, "vevizeror-img"));
        EXPECT_TRUE(shown.IsNear(centre.x, centre.y, colour)) << "slot " << slot;
    }
    // An empty card shows no picture.
    EXPECT_FALSE(Part(1, "vevizeror-img")->IsVisible());
}

// The new-multiviewer dialog opens over its card's row and column, offers five layouts drawn as
// their tiles (also after the window changed its size) and makes the chosen multiview.
TEST_F(Overview, NewMultiviewOpensOverItsCardAndMakesTheChosenLayout)
{
    StartShown();
    Rml::Element* dialog = View()->GetElementById("modal-new-multiviewer");

    ClickOn(Part(2, "placeholder"));
    Turn(2);
    EXPECT_FALSE(dialog->IsClassSet("hidden"));
    EXPECT_TRUE(dialog->IsClassSet("right"));
    for (const char* other : {"bottom", "mid", "top", "left"})
        EXPECT_FALSE(dialog->IsClassSet(other)) << other;
    PressKey(SDLK_ESCAPE);
    ClickOn(View()->GetElementById("modal"));
    Turn(2);
    EXPECT_TRUE(dialog->IsClassSet("hidden"));

    ClickOn(Part(4, "btn-add"));
    Turn(2);
    EXPECT_EQ(View()->GetModalSlot(), 4);
    EXPECT_TRUE(dialog->IsClassSet("bottom"));
    EXPECT_TRUE(dialog->IsClassSet("mid"));
    EXPECT_FALSE(dialog->IsClassSet("right"));
    SaveArtefact(Grab(), "overview-new-multiviewer.png");

    const auto checkEntries = [&] {
        Rml::ElementList items;
        dialog->GetElementsByClassName(items, "aspect-item");
        ASSERT_EQ(items.size(), 5u);
        const int layouts[] = {5, 2, 3, 4, 1};
        const int tiles[] = {1, 4, 9, 16, 10};
        for (int i = 0; i < 5; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i]->GetAttribute<int>("data-layout", 0), layouts[i]);
            ASSERT_EQ(items[i]->GetNumChildren(), tiles[i]);
            // The tiles fill the entry's width, less their 2-pixel gaps.
            float right = 0;
            for (int t = 0; t < tiles[i]; ++t)
            {
                Rml::Element* tile = items[i]->GetChild(t);
                right = std::max(right, tile->GetAbsoluteLeft() - items[i]->GetAbsoluteLeft() -
                                            items[i]->GetClientLeft() + tile->GetOffsetWidth());
            }
            EXPECT_NEAR(right, items[i]->GetClientWidth() - 2, 2.0f);
        }
    };
    checkEntries();
    // Smaller window: the entries shrink and their tiles follow.
    SDL_SetWindowSize(Window(), 1280, 720);
    Turn(3);
    checkEntries();
    SDL_SetWindowSize(Window(), 1920, 1080);
    Turn(3);
    checkEntries();

    Rml::ElementList items;
    dialog->GetElementsByClassName(items, "aspect-item");
    ClickOn(items[2]);
    Turn(2);
    const VevizerorSettings& made = App().GetVevizerorSettings(4);
    EXPECT_EQ(made.Layout, 3);
    ASSERT_EQ(made.Sources.size(), 9u);
    for (const SourceSettings& source : made.Sources)
        EXPECT_TRUE(source.SourceName.empty());
    EXPECT_EQ(made.Name, "multiviewer 5");
    EXPECT_EQ(Inner(Part(4, "title")), "multiviewer 5");
    EXPECT_TRUE(dialog->IsClassSet("hidden"));
    EXPECT_TRUE(View()->GetElementById("modal")->IsClassSet("hidden"));
    EXPECT_EQ(Stored(4).Name, "multiviewer 5");
    EXPECT_EQ(Stored(4).Layout, 3);
}

// Removing asks with the slot's name in upper case: "no" keeps it, "yes" or Return empty it in
// the settings file, Shift removes at once. Resetting asks once and empties all six.
TEST_F(Overview, RemoveAndResetAskFirstUnlessShiftIsHeld)
{
    for (int slot = 0; slot < 6; ++slot)
        NameSlot(slot, slot == 1 ? "Studio A" : "slot " + std::to_string(slot));
    StartShown();

    ClickOn(Part(1, "btn-remove"));
    Turn(3);
    EXPECT_EQ(BoxMessage(), "Are you sure you want to delete multiviewer STUDIO A?");
    SaveArtefact(Grab(), "overview-confirm-remove.png");
    ClickOn(BoxButton("no"));
    Turn(3);
    EXPECT_EQ(BoxMessage(), "");
    EXPECT_EQ(App().GetVevizerorSettings(1).Name, "Studio A");

    ClickOn(Part(1, "btn-remove"));
    Turn(3);
    PressKey(SDLK_RETURN);
    Turn(3);
    EXPECT_EQ(App().GetVevizerorSettings(1).Layout, 0);
    EXPECT_TRUE(Card(1)->IsClassSet("empty"));
    EXPECT_EQ(Stored(1).Layout, 0);
    EXPECT_EQ(SettingsFile().find("Studio A"), std::string::npos);

    HoldShift(true);
    ClickOn(Part(2, "btn-remove"));
    Turn(2);
    HoldShift(false);
    EXPECT_EQ(BoxMessage(), "");
    EXPECT_EQ(App().GetVevizerorSettings(2).Layout, 0);

    ClickOn("btn-reset-session");
    Turn(3);
    EXPECT_EQ(BoxMessage(), "Are you sure you want reset all multiviews? ");
    ClickOn(BoxButton("yes"));
    Turn(3);
    for (int slot = 0; slot < 6; ++slot)
    {
        EXPECT_EQ(App().GetVevizerorSettings(slot).Layout, 0) << slot;
        EXPECT_TRUE(Card(slot)->IsClassSet("empty")) << slot;
    }
}

// The NDI switch stores the slot's output; restarting a slot makes a new compositor.
TEST_F(Overview, CardSwitchAndRestartChangeTheSlot)
{
    NameSlot(3, "Studio B");
    StartShown();
    ClickOn(Part(3, "btn-toggle-ndi-output"));
    Turn(2);
    EXPECT_TRUE(App().GetVevizerorSettings(3).NdiOutput);
    EXPECT_TRUE(Stored(3).NdiOutput);
    ClickOn(Part(3, "btn-toggle-ndi-output"));
    Turn(2);
    EXPECT_FALSE(App().GetVevizerorSettings(3).NdiOutput);

    const int made = CompositorsMade(3);
    ClickOn(Part(3, "btn-refresh"));
    Turn(2);
    EXPECT_NE(App().GetTransmitter(3), nullptr);
    EXPECT_EQ(CompositorsMade(3), made + 1);
    EXPECT_EQ(App().GetVevizerorSettings(3).Name, "Studio B");
}

// The application settings list the devices (names as text), store the choices and move the
// window; the restart note shows while the chosen render device is not the one in use.
TEST_F(Overview, AppSettingsListDevicesAndStoreTheChoices)
{
    Seams().Displays = std::unordered_map<int, std::string>{{0, "Screen A"}, {1, "a<b"}};
    Seams().AudioPlaybackDevices = std::unordered_map<int, std::string>{{0, "Mic & Line"}};
    Settings().FullScreen = true;
    Settings().Display = 1;
    StartShown();
    ClickOn("btn-app-settings");
    Turn(2);
    EXPECT_FALSE(View()->GetElementById("modal-app-settings")->IsClassSet("hidden"));
    SaveArtefact(Grab(), "overview-app-settings.png");

    auto* display = dynamic_cast<Rml::ElementFormControlSelect*>(View()->GetElementById("display-device"));
    auto* audio = dynamic_cast<Rml::ElementFormControlSelect*>(View()->GetElementById("audio-playback-device"));
    auto* render = dynamic_cast<Rml::ElementFormControlSelect*>(View()->GetElementById("render-device"));
    ASSERT_TRUE(display && audio && render);
    ASSERT_EQ(display->GetNumOptions(), 3);
    EXPECT_EQ(display->GetOption(0)->GetInnerRML(), "Default");
    EXPECT_EQ(display->GetOption(1)->GetInnerRML(), "1: Screen A");
    EXPECT_EQ(display->GetOption(2)->GetInnerRML(), "2: a&lt;b");
    EXPECT_EQ(display->GetValue(), "1") << "the stored display is selected";
    EXPECT_EQ(Settings().Display, 1) << "filling the list changed the setting";
    ASSERT_EQ(audio->GetNumOptions(), 2);
    EXPECT_EQ(audio->GetSelection(), 0) << "the default device is stored";
    EXPECT_EQ(audio->GetOption(1)->GetInnerRML(), "Mic &amp; Line");
    EXPECT_EQ(render->GetOption(0)->GetInnerRML(), "CPU");
    EXPECT_EQ(render->GetValue(), "0");

    audio->SetValue("Mic & Line");
    Turn();
    EXPECT_EQ(Settings().GetAudioPlaybackDevice(), "Mic & Line");
    CSettings stored(Settings().PrefPath);
    stored.Load();
    EXPECT_EQ(stored.AudioPlaybackDevice, "Mic & Line");

    Rml::Element* note = View()->GetElementById("restart-app-text");
    render->Add("Another", "7");
    render->SetValue("7");
    Turn();
    EXPECT_EQ(Settings().RenderDevice, 7);
    EXPECT_FALSE(note->IsClassSet("hidden"));
    render->SetValue(std::to_string(ActiveRenderDevice.load()));
    Turn();
    EXPECT_TRUE(note->IsClassSet("hidden"));

    SDL_SetWindowPosition(Window(), 100, 80);
    display->SetValue("0");
    Turn(2);
    EXPECT_EQ(Settings().Display, 0);
    display->SetValue("-1");
    Turn(3);
    EXPECT_EQ(Settings().Display, -1);
    int x = -1;
    int y = -1;
    SDL_GetWindowPosition(Window(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_MAXIMIZED);

    EXPECT_EQ(Inner(View()->GetElementById("app-version")), "2.8");
}

// Record buttons show where synchronized recording is on with a directory; nothing records, so
// no stop button and no status line.
TEST_F(Overview, RecordButtonsShowWhereSynchronizedRecordingIsSetUp)
{
    for (int slot : {0, 1, 2})
        NameSlot(slot, "Studio " + std::to_string(slot));
    Settings().Vevizerors[0].SynchronizedRecording = true;
    Settings().Vevizerors[0].RecordingDirectory = "/tmp";
    Settings().Vevizerors[1].SynchronizedRecording = true;
    Settings().Vevizerors[2].RecordingDirectory = "/tmp";
    StartShown();
    Turn();
    const bool shown[] = {true, false, false, false, false, false};
    for (int slot = 0; slot < 6; ++slot)
    {
        SCOPED_TRACE(slot);
        EXPECT_EQ(!Part(slot, "btn-synchronized-record")->IsClassSet("hidden"), shown[slot]);
        EXPECT_TRUE(Part(slot, "btn-synchronized-record-stop")->IsClassSet("hidden"));
        EXPECT_TRUE(Part(slot, "mv-recording-status")->IsClassSet("hidden"));
    }
}

// Card buttons open their slot's screens; leaving the overview stops every preview.
TEST_F(Overview, CardButtonsOpenTheirSlotsScreensAndLeavingStopsPreviews)
{
    NameSlot(0, "Studio A");
    NameSlot(5, "Studio F");
    StartShown();
    CView* overview = View();
    ClickOn(Part(5, "btn-fullscreen"));
    Turn(2);
    EXPECT_TRUE(App().IsFullscreenViewActive());
    EXPECT_FALSE(App().GetTransmitter(0)->IsPreviewEnabled());
    EXPECT_TRUE(App().GetTransmitter(5)->IsPreviewEnabled()) << "the full-screen view shows slot 5";
    App().ShowOverview();
    Turn(2);
    ASSERT_EQ(App().GetCurrentView(), overview);
    EXPECT_TRUE(App().GetTransmitter(5)->IsPreviewEnabled());

    ClickOn(Part(5, "btn-configure-sources"));
    Turn(2);
    const auto* editor = dynamic_cast<CViewEditVevizerorer*>(App().GetCurrentView());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetSlot(), 5);
    App().ShowOverview();
    Turn(2);

    // The settings dialog opens over slot 5's card.
    ClickOn(Part(5, "btn-menu"));
    Turn(2);
    Rml::Element* settings = View()->GetElementById("modal-edit-multiviewer");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->IsClassSet("hidden"));
    EXPECT_TRUE(settings->IsClassSet("bottom"));
    EXPECT_TRUE(settings->IsClassSet("right"));
    EXPECT_EQ(View()->GetModalSlot(), 5);
    SaveArtefact(Grab(), "overview-settings-dialog.png");
}

}  // namespace
}  // namespace multiviewer

namespace multiviewer
{
namespace
{

// Pictures of the overview at the window sizes operators use (a 3840x2160 screen takes the
// software renderer minutes a picture on a loaded machine), with live and empty cards, a
// recording card and its dialogs open, kept as test artefacts.
class OverviewPictures : public CAppTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }
};

TEST_P(OverviewPictures, CardsAndDialogs)
{
    Seams().MakeCompositor = IdleCompositors();
    const char* names[] = {"Studio A", "News desk", "", "Control room", "", "Sports"};
    for (int slot = 0; slot < 6; ++slot)
    {
        if (!*names[slot])
            continue;
        Settings().Vevizerors[slot] = VevizerorSettings(slot % 2 ? 3 : 2);
        Settings().Vevizerors[slot].Name = names[slot];
    }
    Settings().Vevizerors[0].SynchronizedRecording = true;
    Settings().Vevizerors[0].RecordingDirectory = "/tmp";
    Settings().Vevizerors[0].NdiOutput = true;
    Start();
    Turn(2);
    const uint32_t colours[] = {0x2d4f6b, 0x4b3d6b, 0, 0x3d5f4b, 0, 0x6b4b2d};
    for (int slot : {0, 1, 3, 5})
        PushPreview(*App().GetTransmitter(slot), SolidPreviewFrame(320, 180, colours[slot]));
    Turn(2);
    Keep("overview-cards");

    auto* view = dynamic_cast<CViewOverview*>(App().GetCurrentView());
    ASSERT_NE(view, nullptr);
    // All six cards are on screen without scrolling, three to a row.
    Rml::ElementList cards;
    view->GetDocument()->GetElementsByClassName(cards, "card");
    ASSERT_EQ(cards.size(), 6u);
    for (int slot = 0; slot < 6; ++slot)
    {
        Rml::Element* card = cards[slot];
        EXPECT_LE(card->GetAbsoluteLeft() + card->GetOffsetWidth(), GetParam().x) << slot;
        EXPECT_LE(card->GetAbsoluteTop() + card->GetOffsetHeight(), GetParam().y) << slot;
        EXPECT_EQ(card->GetAbsoluteTop(), cards[slot / 3 * 3]->GetAbsoluteTop()) << "row of " << slot;
        EXPECT_EQ(card->GetAbsoluteLeft(), cards[slot % 3]->GetAbsoluteLeft()) << "column of " << slot;
    }
    EXPECT_GT(cards[3]->GetAbsoluteTop(), cards[0]->GetAbsoluteTop() + cards[0]->GetOffsetHeight() - 1);
    Rml::ElementList placeholders;
    view->GetDocument()->GetElementsByClassName(placeholders, "placeholder");
    ClickOn(placeholders.at(2));
    Turn(2);
    Keep("overview-new-multiviewer");
    ClickOn(view->GetElementById("modal"));
    Turn(2);
    ClickOn("btn-app-settings");
    Turn(2);
    Keep("overview-app-settings");
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverviewPictures, ::testing::Values(SDL_Point{1280, 720}, SDL_Point{1920, 1080}),
                         ScreenSizeName);

}  // namespace
}  // namespace multiviewer
