// A view that hosts the two modal dialogs the way the program's screens do: buttons that open
// the settings dialog and the synchronized-recording dialog for two slots, stop buttons for the
// synchronized recordings, and the "modal" and "modal2" containers.
#pragma once

#include <memory>

#include "ModalEditVevizerorer.h"
#include "ModalSynchronizedRecording.h"
#include "View.h"

namespace multiviewer
{

class CDialogHostView : public CView
{
public:
    // fullscreen: the host fills the window with one slot, as the full-screen view does.
    explicit CDialogHostView(bool fullscreen = false);

    void Update() override;

    // The slot the last opening or stop button named.
    int Slot() const { return m_slot; }
    int RefreshCount() const { return m_refreshCount; }
    int ApplyCount() const { return m_applyCount; }
    void SetFullscreen(bool fullscreen) { m_fullscreen = fullscreen; }

private:
    // Both host interfaces name an operation GetSettings, with different results: each is
    // implemented by a member of its own.
    struct SettingsHost final : CModalEditVevizerorer::IModalEditVevizerorerHost
    {
        explicit SettingsHost(CDialogHostView& view) : View(view) {}
        VevizerorSettings* GetSettings() override;
        void ApplySettings(const VevizerorSettings& settings) override;
        void PlaceModal(Rml::Element* dialog, int slot) override;
        void Refresh() override;
        float GetModalLeft() override;
        CDialogHostView& View;
    };
    struct RecordingHost final : CModalSynchronizedRecording::IModalSynchronizedRecordingHost
    {
        explicit RecordingHost(CDialogHostView& view) : View(view) {}
        VevizerorSettings& GetSettings() override;
        void PlaceModal(Rml::Element* dialog, int slot) override;
        bool IsFullscreen() override;
        CDialogHostView& View;
    };

    SettingsHost m_settingsHost{*this};
    RecordingHost m_recordingHost{*this};
    std::unique_ptr<CModalEditVevizerorer> m_settingsDialog;
    std::unique_ptr<CModalSynchronizedRecording> m_recordingDialog;
    bool m_fullscreen;
    int m_slot = 0;
    int m_refreshCount = 0;
    int m_applyCount = 0;
};

}  // namespace multiviewer
