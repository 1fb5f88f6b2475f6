/*
 * Drives the overview screen of multiviewer cards, one per slot. The constructor finds each card's
 * parts and wires their buttons, with the card's slot stored in "data-slot". It then fills and
 * selects the device lists and wires the app-wide controls. Dialogs learn their card through
 * ModalSlot, which PlaceDialog, ShowNewVevizerorModal and the layout picker set, and which
 * DialogSettings, ApplyDialogSettings and OnLayoutItemClick read. Each Update turn polls every
 * slot for recording status, record buttons and thumbnail crops, then updates both modals. Show
 * turns the previews of filled slots on; Hide turns all previews off and drops the crops.
 */
#include "ViewOverview.h"

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControl.h>
#include <Rml/ElementFormControlSelect.h>
#include <Rml/Event.h>
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "App.h"
#include "DialogElements.h"
#include "ProgramVersion.h"
#include "RenderDevice.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "ShownName.h"
#include "StringHelpers.h"
#include "VevizerorLayout.h"
#include "VevizerorSettings.h"
#include "ViewMessagebox.h"
#include "ViewOverviewRecording.h"
#include "ViewThumbnailCrop.h"

namespace multiviewer
{

namespace
{

// The layouts the new-multiviewer dialog offers, entry by entry: one full tile, 2 x 2, 3 x 3,
// 4 x 4, two large tiles over two rows of four.
constexpr int kLayoutChoices[] = {5, 2, 3, 4, 1};

// Left edge of a dialog in density-independent pixels for each column of cards.

// Every preview div ever made gets an id of its own.
int NextPreviewId = 0;

// The value of the control the event's listener sits on; "" for another element.
std::string ControlValue(const Rml::Event& event)
{
    // Returns an empty string when the listener sits on an element that is not a form control.
    // Callers that parse it with atoi then get 0.
    const auto* control = dynamic_cast<const Rml::ElementFormControl*>(event.GetCurrentElement());
    return control ? control->GetValue() : std::string();
}

int SlotOf(const Rml::Event& event)
{
    // An element without "data-slot" reads as slot 0.
    return event.GetCurrentElement()->GetAttribute<int>("data-slot", 0);
}

Rml::Element* FirstOfClass(Rml::Element& root, const std::string& className)
{
    Rml::ElementList elements;
    root.GetElementsByClassName(elements, className);
    // Only the first match in document order is used; null when nothing matches.
    return elements.empty() ? nullptr : elements.front();
}

bool ShowsRecordButton(const VevizerorSettings& settings)
{
    // The record button is shown only when synchronized recording is on and a recording directory
    // is set.
    return settings.SynchronizedRecording && !settings.RecordingDirectory.empty();
}

// The lists of the application object by index, in index order.
std::map<int, std::string> Ordered(const std::unordered_map<int, std::string>& list)
{
    // Copying into std::map sorts by index, so the options come out in index order whatever order
    // the hash map iterates in.
    return {list.begin(), list.end()};
}

}  // namespace

// LayoutItemListener is kept by the view and attached again by FillLayoutItems each time it
// rebuilds the layout items.
CViewOverview::CViewOverview()
    : CView("gui/view/overview.rml"), EditModal(this, m_dialogHosts.Settings()),
      SyncModal(this, m_dialogHosts.Recording()),
      LayoutItemListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnLayoutItemClick(event); }))
{
    // FindCards runs first, because WireCardButtons and the later steps read the parts it stores
    // in m_cards.
    FindCards();
    WireCardButtons();
    FillDeviceLists();
    SelectStoredDevices();
    WireAppControls();
}

void CViewOverview::SelectStoredDevices()
{
    // After the options exist, so that the default audio device (the empty value) is found as
    // well; before the change listeners, since selecting sends "change".
    CSettings& settings = AppInstance->GetSettings();
    {
        // Only the audio device read is locked; Display and RenderDevice are read without the
        // lock.
        const auto lock = settings.Lock();
        if (auto* select = Select(*this, "audio-playback-device"))
            select->SetValue(settings.AudioPlaybackDevice);
    }
    if (auto* select = Select(*this, "display-device"))
        select->SetValue(std::to_string(settings.Display));
    if (auto* select = Select(*this, "render-device"))
        select->SetValue(std::to_string(settings.RenderDevice));
}

CViewOverview::~CViewOverview() = default;

void CViewOverview::FindCards()
{
    Rml::Element* multiviews = GetElementById("multiviews");
    if (!multiviews)
        throw std::runtime_error("The overview's document has no element \"multiviews\"");
    Rml::ElementList roots;
    multiviews->GetElementsByClassName(roots, "card");
    // Only the first kSlotCount cards are used, so any further cards stay unwired.
    if (roots.size() < kSlotCount)
        throw std::runtime_error("The overview's document has fewer than six cards");
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        Card& card = m_cards[slot];
        // Cards map to slots in document order: the first card is slot 0.
        card.Root = roots[slot];
        card.Title = CardPart(slot, "title");
        card.NdiSwitch = CardPart(slot, "btn-toggle-ndi-output");
        card.RecordingStatus = CardPart(slot, "mv-recording-status");
        card.Record = CardPart(slot, "btn-synchronized-record");
        card.RecordStop = CardPart(slot, "btn-synchronized-record-stop");
    }
}

Rml::Element* CViewOverview::CardPart(int slot, const std::string& className) const
{
    // Searches only inside this slot's card, so a class that every card uses resolves to this
    // card's own element. A missing part throws, so a broken document fails at construction.
    Rml::Element* part = FirstOfClass(*m_cards[slot].Root, className);
    if (!part)
        throw std::runtime_error("A card of the overview has no element of class \"" + className + "\"");
    return part;
}

void CViewOverview::WireCardButtons()
{
    // Each element takes its slot from the card it sits in, so a card's placeholder and add
    // button open the same slot however many of each the document has.
    Rml::EventListener* opener = CEventListener::Create([this](Rml::Event& event) { ShowNewVevizerorModal(event); });
    const std::pair<const char*, CEventListener::Callback> buttons[] = {
        {"btn-refresh", [this](Rml::Event& event) { RestartVevizeror(event); }},
        {"btn-remove", [this](Rml::Event& event) { ConfirmDeleteVevizeror(event); }},
        {"btn-configure-sources", [](Rml::Event& event) { AppInstance->EditVevizeror(SlotOf(event)); }},
        {"btn-fullscreen", [](Rml::Event& event) { AppInstance->ShowFullscreen(SlotOf(event)); }},
        {"btn-toggle-ndi-output", [this](Rml::Event& event) { OnToggleNdiOutput(event); }},
    };
    Rml::ElementList menus;
    Rml::ElementList records;
    Rml::ElementList stops;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        Card& card = m_cards[slot];
        for (const char* className : {"placeholder", "btn-add"})
        {
            Rml::Element* element = CardPart(slot, className);
            element->SetAttribute("data-slot", slot);
            element->AddEventListener(Rml::EventId::Click, opener);
        }
        menus.push_back(CardPart(slot, "btn-menu"));
        records.push_back(card.Record);
        stops.push_back(card.RecordStop);
        // Sets the record button's first visibility from the stored settings, before any update
        // turn runs.
        UpdateRecordButtonVisibility(slot, AppInstance->GetVevizerorSettings(slot));
        CardPart(slot, "vevizeror-img")->SetAttribute("src", "video://" + std::to_string(slot));
    }
    // The lists are built in slot order, so position i in each list belongs to card i.
    EditModal.RegisterOpenButtons(menus);
    SyncModal.RegisterButtons(records, stops);

    // Each class gets one listener shared by every card. The handler tells the cards apart by the
    // "data-slot" written just below.
    for (const auto& [className, callback] : buttons)
    {
        Rml::EventListener* listener = CEventListener::Create(callback);
        for (int slot = 0; slot < kSlotCount; ++slot)
        {
            Rml::Element* element = CardPart(slot, className);
            element->SetAttribute("data-slot", slot);
            element->AddEventListener(Rml::EventId::Click, listener);
        }
    }
}

void CViewOverview::WireAppControls()
{
    // On resize, the layout previews are rebuilt so their tiles match the items' new sizes.
    Document->AddEventListener(Rml::EventId::Resize, CEventListener::Create([this](Rml::Event&) {
                                   // The entries take their new size before their previews are laid out.
                                   AppInstance->GetRocket()->GetContext()->Update();
                                   FillLayoutItems();
                               }));
    const std::pair<const char*, CEventListener::Callback> clicks[] = {
        {"btn-save-session", [](Rml::Event&) { AppInstance->ShowSessionManager(false); }},
        {"btn-load-session", [](Rml::Event&) { AppInstance->ShowSessionManager(true); }},
        {"btn-reset-session", [this](Rml::Event& event) { ConfirmResetAll(event); }},
        {"btn-app-settings", [this](Rml::Event& event) { ShowAppSettingsModal(event); }},
    };
    for (const auto& [id, callback] : clicks)
    {
        // Controls missing from the document are skipped rather than thrown on, unlike card parts.
        if (Rml::Element* element = GetElementById(id))
            element->AddEventListener(Rml::EventId::Click, CEventListener::Create(callback));
    }
    const std::pair<const char*, CEventListener::Callback> changes[] = {
        {"audio-playback-device", [this](Rml::Event& event) { OnAudioPlaybackDeviceChange(event); }},
        {"display-device", [this](Rml::Event& event) { OnDisplayDeviceChange(event); }},
        {"render-device", [this](Rml::Event& event) { OnRenderDeviceChange(event); }},
    };
    for (const auto& [id, callback] : changes)
    {
        if (Rml::Element* element = GetElementById(id))
            element->AddEventListener(Rml::EventId::Change, CEventListener::Create(callback));
    }
    if (Rml::Element* version = GetElementById("app-version"))
        version->SetInnerRML(kProgramVersion);
}

void CViewOverview::FillDeviceLists()
{
    // Names come from the system and may hold markup characters ("Mic & Line").
    if (auto* select = Select(*this, "display-device"))
    {
        // "-1" is the default display. Listed displays are labelled 1-based but keep their 0-based
        // index as value, so index 0 named "Main" shows as "1: Main" with value "0".
        select->Add("Default", "-1");
        for (const auto& [index, name] : Ordered(AppInstance->GetDisplays()))
            select->Add(EscapeRml(std::to_string(index + 1) + ": " + name), std::to_string(index));
    }
    if (auto* select = Select(*this, "render-device"))
    {
        for (const auto& [index, name] : Ordered(AppInstance->GetRenderDevices()))
            select->Add(EscapeRml(name), std::to_string(index));
    }
    if (auto* select = Select(*this, "audio-playback-device"))
    {
        // The default playback device has the empty value. Other devices use their raw name as
        // value, while only the label is escaped.
        select->Add("Default", "");
        for (const auto& [index, name] : Ordered(AppInstance->GetAudioPlaybackDevices()))
            select->Add(EscapeRml(name), name);
    }
}

void CViewOverview::Show()
{
    CView::Show();
    // Re-reads every slot's settings into its card and turns previews on for filled slots.
    RefreshCards();
}

void CViewOverview::Hide()
{
    CView::Hide();
    CRocketRenderInterface* renderInterface = AppInstance->GetRocket()->GetRenderInterface();
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        // Previews stop while the overview is hidden. HasCrop is cleared along with the texture
        // matrix, so the next UpdateThumbnailCrop sets the crop again.
        if (CMultiTransmitter* compositor = AppInstance->GetTransmitter(slot))
            compositor->SetPreviewEnabled(false);
        renderInterface->ResetVideoTextureMatrix(slot);
        m_cards[slot].HasCrop = false;
    }
}

void CViewOverview::Update()
{
    CView::Update();
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        UpdateRecordingStatus(slot);
        // The handler reports changes only; launched and ready recorders change nothing it
        // reports, yet the buttons blink from the launch on.
        UpdateSynchronizedButtons(slot);
        UpdateVevizerorTexture(slot);
        UpdateThumbnailCrop(slot);
    }
    SyncModal.Update();
    EditModal.Update();
}

void CViewOverview::OnRecordingTime(int, double)
{
}

void CViewOverview::OnRecordingStateChanged(int vevizerorIndex, int, int)
{
    // Reports for indices outside the card range are ignored.
    if (vevizerorIndex >= 0 && vevizerorIndex < kSlotCount)
        UpdateSynchronizedButtons(vevizerorIndex);
}

void CViewOverview::OnRecordingError(int vevizerorIndex, int sourceIndex, const std::string&)
{
    // An error is handled as the source going back to idle, which refreshes the slot's buttons the
    // same way.
    OnRecordingStateChanged(vevizerorIndex, sourceIndex, static_cast<int>(RecordingState::Idle));
}

void CViewOverview::RefreshCards()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        const Card& card = m_cards[slot];
        const VevizerorSettings& settings = AppInstance->GetVevizerorSettings(slot);
        // Layout 0 marks an empty slot. Its card gets the "empty" class and title, and its NDI
        // switch shows off whatever NdiOutput holds.
        const bool empty = settings.Layout == 0;
        card.Root->SetClass("empty", empty);
        card.Title->SetInnerRML(empty ? "empty" : EscapeRml(ShownName(settings.Name)));
        card.NdiSwitch->SetClass("on", !empty && settings.NdiOutput);
        // A compositor that could not be made was logged; the card stays without a picture.
        if (CMultiTransmitter* compositor = AppInstance->GetTransmitter(slot); compositor && !empty)
            compositor->SetPreviewEnabled(true);
    }
}

void CViewOverview::PlaceDialog(Rml::Element* dialog, int slot)
{
    // Slots run row by row, three to a row. Slot 4 gives "bottom" and "mid"; slot 0 gives "top"
    // and "left".
    ModalSlot = slot;
    dialog->SetClass("top", slot / 3 == 0);
    dialog->SetClass("bottom", slot >= 3 && slot <= 5);
    dialog->SetClass("left", slot % 3 == 0);
    dialog->SetClass("mid", slot % 3 == 1);
    dialog->SetClass("right", slot % 3 == 2);
}

// Reads whichever slot was last stored in ModalSlot.
VevizerorSettings& CViewOverview::DialogSettings()
{
    return AppInstance->GetVevizerorSettings(ModalSlot);
}

void CViewOverview::ApplyDialogSettings(const VevizerorSettings& settings)
{
    AppInstance->SetVevizeror(ModalSlot, settings);
    // The application takes the settings first, then the card's record button follows the new
    // values.
    UpdateRecordButtonVisibility(ModalSlot, settings);
}

float CViewOverview::DialogLeft()
{
    return SettingsDialogLeft(*this);
}

void CViewOverview::ShowNewVevizerorModal(Rml::Event& event)
{
    CRocket* rocket = AppInstance->GetRocket();
    if (Rml::Element* modal = GetElementById("modal"))
        modal->SetClass("hidden", false);
    rocket->RefreshHover();
    // The clicked card's slot is kept so that OnLayoutItemClick knows which slot to fill.
    ModalSlot = SlotOf(event);
    if (Rml::Element* dialog = GetElementById("modal-new-multiviewer"))
    {
        dialog->SetClass("hidden", false);
        dialog->SetClass("bottom", ModalSlot >= 3 && ModalSlot <= 5);
        dialog->SetClass("mid", ModalSlot % 3 == 1);
        dialog->SetClass("right", ModalSlot % 3 == 2);
    }
    rocket->RefreshHover();
    // The previews are sized from the items' current client sizes.
    FillLayoutItems();
}

void CViewOverview::FillLayoutItems()
{
    Rml::Element* dialog = GetElementById("modal-new-multiviewer");
    if (!dialog)
        return;
    Rml::ElementList items;
    dialog->GetElementsByClassName(items, "aspect-item");
    // Items beyond the number of layout choices are left untouched. If there are fewer items than
    // choices, the later choices are not offered.
    const size_t count = std::min(items.size(), std::size(kLayoutChoices));
    for (size_t i = 0; i < count; ++i)
    {
        Rml::Element* item = items[i];
        // Old preview divs are cleared, so a refill on resize does not stack tiles on top of each
        // other.
        item->SetInnerRML("");
        // "data-layout" also marks that the listener is already attached, so repeated refills add
        // it only once per item.
        if (!item->HasAttribute("data-layout"))
            item->AddEventListener(Rml::EventId::Click, LayoutItemListener.get());
        const int layout = kLayoutChoices[i];
        item->SetAttribute("data-layout", layout);
        item->SetClass("dismiss-modal", true);
        // Sizes are rounded to the nearest pixel, so a width of 119.6 becomes 120.
        const VevizerorLayout preview(static_cast<int>(item->GetClientWidth() + 0.5f),
                                      static_cast<int>(item->GetClientHeight() + 0.5f), layout);
        for (const Rectangle& tile : preview.GetTiles())
        {
            Rml::ElementPtr div = Document->CreateElement("div");
            // Each tile shrinks by 2 pixels in width and height to leave a gap between neighbours.
            // A tile spanning x 0 to 60 becomes 58 wide.
            SetElementRect(div.get(), {tile.x1, tile.y1}, {tile.x2 - tile.x1 - 2, tile.y2 - tile.y1 - 2});
            div->SetClass("dismiss-modal", true);
            // The counter keeps increasing across refills, so a refill does not reuse an earlier
            // id.
            div->SetAttribute("id", "#" + std::to_string(NextPreviewId++));
            item->AppendChild(std::move(div));
        }
    }
}

void CViewOverview::OnLayoutItemClick(Rml::Event& event)
{
    const int layout = event.GetCurrentElement()->GetAttribute<int>("data-layout", 0);
    // The slot gets fresh settings that carry only the chosen layout.
    AppInstance->SetVevizeror(ModalSlot, VevizerorSettings(layout));
    RefreshCards();
}

void CViewOverview::ShowAppSettingsModal(Rml::Event&)
{
    for (const char* id : {"modal", "modal-app-settings"})
    {
        if (Rml::Element* element = GetElementById(id))
            element->SetClass("hidden", false);
    }
    AppInstance->GetRocket()->RefreshHover();
}

void CViewOverview::RestartVevizeror(Rml::Event& event)
{
    const int slot = SlotOf(event);
    // The copy shares the live recordings' state, so a recording goes on in the new compositor.
    const VevizerorSettings copy = AppInstance->GetVevizerorSettings(slot);
    AppInstance->SetVevizeror(slot, VevizerorSettings());
    AppInstance->SetVevizeror(slot, copy);
}

void CViewOverview::ConfirmDeleteVevizeror(Rml::Event& event)
{
    const int slot = SlotOf(event);
    // Holding Shift skips the question and deletes at once.
    if (IsShiftKeyDown())
    {
        DeleteVevizeror(slot);
        return;
    }
    std::string name = ShownName(AppInstance->GetVevizerorSettings(slot).Name);
    CViewMessagebox::Open("", "Are you sure you want to delete multiviewer " + ToUpper(name) + "?", {"yes", "no"}, 0,
                          [this, slot](int answer) {
                              if (answer == 0)
                                  DeleteVevizeror(slot);
                          });
}

void CViewOverview::DeleteVevizeror(int slot)
{
    // Deleting stores default settings in the slot; RefreshCards then redraws the cards.
    AppInstance->SetVevizeror(slot, VevizerorSettings());
    RefreshCards();
}

void CViewOverview::ConfirmResetAll(Rml::Event&)
{
    if (IsShiftKeyDown())
    {
        // Holding Shift skips the question and resets every slot at once.
        ResetAllVevizerors();
        return;
    }
    CViewMessagebox::Open("", "Are you sure you want reset all multiviews? ", {"yes", "no"}, 0, [this](int answer) {
        if (answer == 0)
            ResetAllVevizerors();
    });
}

void CViewOverview::ResetAllVevizerors()
{
    // Every slot is given default settings before the overview is shown again.
    for (int slot = 0; slot < kSlotCount; ++slot)
        AppInstance->SetVevizeror(slot, VevizerorSettings());
    AppInstance->ShowOverview();
}

void CViewOverview::OnToggleNdiOutput(Rml::Event& event)
{
    const int slot = SlotOf(event);
    // Works on a copy of the slot's settings with only NdiOutput changed, then hands the whole
    // copy to SetVevizeror.
    VevizerorSettings copy = AppInstance->GetVevizerorSettings(slot);
    // The switch has flipped its "on" class before this listener runs.
    copy.NdiOutput = event.GetCurrentElement()->IsClassSet("on");
    AppInstance->SetVevizeror(slot, copy);
}

void CViewOverview::OnDisplayDeviceChange(Rml::Event& event)
{
    // atoi turns "-1" into -1 for the default display; an empty or non-numeric value gives 0.
    const int display = std::atoi(ControlValue(event).c_str());
    CSettings& settings = AppInstance->GetSettings();
    settings.Display = display;
    settings.Save();
    int x = 0;
    int y = 0;
    // The default display (-1) puts the window at 0,0. Otherwise the window moves to the chosen
    // display's position, and in fullscreen it is maximized there.
    if (display >= 0)
        GetDisplayPosition(display, x, y);
    SDL_Window* window = AppInstance->GetWindow();
    SDL_SetWindowPosition(window, x, y);
    if (settings.FullScreen)
        SDL_MaximizeWindow(window);
}

void CViewOverview::OnRenderDeviceChange(Rml::Event& event)
{
    // Parsed like the display choice. The setting is saved at once, but the restart note compares
    // it with the device in use.
    const int device = std::atoi(ControlValue(event).c_str());
    CSettings& settings = AppInstance->GetSettings();
    settings.RenderDevice = device;
    settings.Save();
    // The render device in effect since start; the choice takes effect at the next start.
    if (Rml::Element* note = GetElementById("restart-app-text"))
        note->SetClass("hidden", device == ActiveRenderDevice.load());
}

void CViewOverview::OnAudioPlaybackDeviceChange(Rml::Event& event)
{
    CSettings& settings = AppInstance->GetSettings();
    {
        // The audio output reads it from its own thread.
        const auto lock = settings.Lock();
        settings.AudioPlaybackDevice = ControlValue(event);
    }
    // The save runs after the lock is released, with the value already written.
    settings.Save();
}

void CViewOverview::UpdateRecordButtonVisibility(int slot, const VevizerorSettings& settings)
{
    m_cards[slot].Record->SetClass("hidden", !ShowsRecordButton(settings));
}

void CViewOverview::UpdateSynchronizedButtons(int slot)
{
    const VevizerorSettings& settings = AppInstance->GetVevizerorSettings(slot);
    // SummarizeSynchronizedRecording is given a callback that sets the recording indicator.
    // DecideSynchronizedButtons turns its summary into the shown and blinking flags applied below.
    const SynchronizedButtons buttons = DecideSynchronizedButtons(
        settings, multiviewer::SummarizeSynchronizedRecording(settings, [this](bool on, bool blink, int sourceIndex) {
            SetRecordingIndicator(on, blink, sourceIndex);
        }));
    const Card& card = m_cards[slot];
    card.Record->SetClass("hidden", !buttons.RecordShown);
    card.RecordStop->SetClass("hidden", !buttons.StopShown);
    for (Rml::Element* button : {card.Record, card.RecordStop})
    {
        // The blink class goes on the button's first child; a button without children is left as
        // it is.
        if (Rml::Element* face = button->GetFirstChild())
            face->SetClass("btn-blink", buttons.Blink);
    }
}

void CViewOverview::UpdateRecordingStatus(int slot)
{
    // Counts the slot's recording sources; the status element is hidden at 0.
    const int recording = CountRecordingSources(AppInstance->GetVevizerorSettings(slot));
    Card& card = m_cards[slot];
    // The same class and text written again change nothing, so an idle overview lays nothing out.
    card.RecordingStatus->SetClass("hidden", recording == 0);
    card.RecordingStatus->SetInnerRML(RecordingStatusText(recording));
}

void CViewOverview::UpdateThumbnailCrop(int slot)
{
    CRocketRenderInterface* renderInterface = AppInstance->GetRocket()->GetRenderInterface();
    const VevizerorSettings& settings = AppInstance->GetVevizerorSettings(slot);
    const std::optional<Rml::Matrix4f> crop =
        FindThumbnailCrop(renderInterface->GetResolutionClass(), settings.Layout, settings.VevizerorResolution);
    Card& card = m_cards[slot];
    if (!crop)
    {
        // The matrix is reset only when a crop was set before, so slots without crops do nothing
        // each turn.
        if (card.HasCrop)
            renderInterface->ResetVideoTextureMatrix(slot);
        card.HasCrop = false;
        return;
    }
    // Set every turn: a texture made anew (a new picture size) starts without a crop.
    renderInterface->SetVideoTextureMatrix(slot, *crop);
    card.HasCrop = true;
}

}  // namespace multiviewer
