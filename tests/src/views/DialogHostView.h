// A view that hosts the two modal dialogs the way the program's screens do: buttons that open
// the settings dialog and the synchronized-recording dialog for two slots, stop buttons for the
// synchronized recordings, and the "modal" and "modal2" containers.
#pragma once

#include <memory>

#include "DialogHostAdapter.h"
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
    friend class CDialogHostAdapter<CDialogHostView>;

    // What the dialogs ask of their host: the slot of the last opening button is edited; applied
    // settings and refreshes are counted.
    VevizerorSettings& DialogSettings();
    void ApplyDialogSettings(const VevizerorSettings& settings);
    void PlaceDialog(Rml::Element* /*dialog*/, int slot) { m_slot = slot; }
    void RefreshAfterDialog() { ++m_refreshCount; }
    float DialogLeft();
    bool IsDialogFullscreen() const { return m_fullscreen; }

    CDialogHostAdapter<CDialogHostView> m_dialogHosts{*this};
    std::unique_ptr<CModalEditVevizerorer> m_settingsDialog;
    std::unique_ptr<CModalSynchronizedRecording> m_recordingDialog;
    bool m_fullscreen;
    int m_slot = 0;
    int m_refreshCount = 0;
    int m_applyCount = 0;
};

}  // namespace multiviewer
