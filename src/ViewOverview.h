#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <Rml/Types.h>

#include "DialogHostAdapter.h"
#include "ModalEditVevizerorer.h"
#include "ModalSynchronizedRecording.h"
#include "RecordingHandler.h"
#include "View.h"

namespace Rml
{
class Element;
class Event;
}  // namespace Rml

namespace multiviewer
{

// The home screen: six cards, one per multiview slot, three to a row. A card shows the slot's
// live thumbnail, its name, how many of its sources record and its buttons; an empty slot offers
// a new multiview in one of five layouts. Around the cards: the application settings (display,
// render device, audio output), the session buttons and the version. It hosts the settings and
// synchronized-recording dialogs for every slot and hears the recording handler's events.
// Every change of a multiview goes through CApp::SetVevizeror. GUI thread only.
class CViewOverview : public CView, public IRecordingSink
{
public:
    static constexpr int kSlotCount = 6;

    CViewOverview();
    ~CViewOverview() override;

    void Show() override;
    // Stops every slot's previews and drops the thumbnails' crops.
    void Hide() override;
    void Update() override;

    void OnRecordingTime(int vevizerorIndex, double seconds) override;
    void OnRecordingStateChanged(int vevizerorIndex, int sourceIndex, int state) override;
    void OnRecordingError(int vevizerorIndex, int sourceIndex, const std::string& message) override;

    // Each card's name, NDI switch and "empty" state from the stored records; previews on for
    // every slot in use.
    void RefreshCards();

    // The slot a dialog was last opened for; -1 before the first.
    int GetModalSlot() const { return ModalSlot; }

private:
    friend class CDialogHostAdapter<CViewOverview>;

    // The elements of one card, found once: the card they sit in is their slot.
    struct Card
    {
        Rml::Element* Root = nullptr;
        Rml::Element* Title = nullptr;
        Rml::Element* NdiSwitch = nullptr;
        Rml::Element* RecordingStatus = nullptr;
        Rml::Element* Record = nullptr;
        Rml::Element* RecordStop = nullptr;
        // Whether Update last set a crop, so that an unchanged turn sets nothing.
        bool HasCrop = false;
    };

    void FindCards();
    Rml::Element* CardPart(int slot, const std::string& className) const;
    void WireCardButtons();
    void FillDeviceLists();
    void SelectStoredDevices();
    void WireAppControls();

    // What the dialogs ask of their host (CDialogHostAdapter): the slot last opened is edited.
    VevizerorSettings& DialogSettings();
    void ApplyDialogSettings(const VevizerorSettings& settings);
    void PlaceDialog(Rml::Element* dialog, int slot);
    void RefreshAfterDialog() { RefreshCards(); }
    float DialogLeft();
    bool IsDialogFullscreen() const { return false; }

    void ShowNewVevizerorModal(Rml::Event& event);
    void FillLayoutItems();
    void OnLayoutItemClick(Rml::Event& event);
    void ShowAppSettingsModal(Rml::Event& event);
    void RestartVevizeror(Rml::Event& event);
    void ConfirmDeleteVevizeror(Rml::Event& event);
    void DeleteVevizeror(int slot);
    void ConfirmResetAll(Rml::Event& event);
    void ResetAllVevizerors();
    void OnToggleNdiOutput(Rml::Event& event);
    void OnDisplayDeviceChange(Rml::Event& event);
    void OnRenderDeviceChange(Rml::Event& event);
    void OnAudioPlaybackDeviceChange(Rml::Event& event);

    // The record button shows while a synchronized start can be offered, the stop button once the
    // selection records; both blink while a selected source starts or stops.
    void UpdateSynchronizedButtons(int slot);
    void UpdateRecordButtonVisibility(int slot, const VevizerorSettings& settings);
    void UpdateRecordingStatus(int slot);
    void UpdateThumbnailCrop(int slot);

    CDialogHostAdapter<CViewOverview> m_dialogHosts{*this};
    int32_t ModalSlot = -1;
    CModalEditVevizerorer EditModal;
    CModalSynchronizedRecording SyncModal;
    CView::CEventListener::Pinned LayoutItemListener;
    std::array<Card, kSlotCount> m_cards;
};

}  // namespace multiviewer
