#pragma once

#include "ModalEditVevizerorer.h"
#include "ModalSynchronizedRecording.h"

namespace Rml
{
class Element;
}

namespace multiviewer
{

struct VevizerorSettings;

// Hosts the settings dialog and the synchronized-recording dialog for a view. Both host
// interfaces name an operation GetSettings, with different results, so no one class implements
// both: the adapter holds one member per interface and forwards every call to the view, which
// offers (privately, with the adapter as a friend, or publicly):
//
//   VevizerorSettings& DialogSettings();                  the live record of the dialog's slot
//   void ApplyDialogSettings(const VevizerorSettings&);   stores an edited copy of it
//   void PlaceDialog(Rml::Element* dialog, int slot);     positions a dialog being opened
//   void RefreshAfterDialog();                            redraws after a name or folder change
//   float DialogLeft();                                   the settings dialog's left edge
//   bool IsDialogFullscreen();                            whether the view shows one slot only
template <class View>
class CDialogHostAdapter
{
public:
    explicit CDialogHostAdapter(View& view) : m_settings(view), m_recording(view) {}
    CDialogHostAdapter(const CDialogHostAdapter&) = delete;
    CDialogHostAdapter& operator=(const CDialogHostAdapter&) = delete;

    CModalEditVevizerorer::IModalEditVevizerorerHost* Settings() { return &m_settings; }
    CModalSynchronizedRecording::IModalSynchronizedRecordingHost* Recording() { return &m_recording; }

private:
    struct SettingsHost final : CModalEditVevizerorer::IModalEditVevizerorerHost
    {
        explicit SettingsHost(View& view) : m_view(view) {}
        VevizerorSettings* GetSettings() override { return &m_view.DialogSettings(); }
        void ApplySettings(const VevizerorSettings& settings) override { m_view.ApplyDialogSettings(settings); }
        void PlaceModal(Rml::Element* dialog, int slot) override { m_view.PlaceDialog(dialog, slot); }
        void Refresh() override { m_view.RefreshAfterDialog(); }
        float GetModalLeft() override { return m_view.DialogLeft(); }
        View& m_view;
    };
    struct RecordingHost final : CModalSynchronizedRecording::IModalSynchronizedRecordingHost
    {
        explicit RecordingHost(View& view) : m_view(view) {}
        VevizerorSettings& GetSettings() override { return m_view.DialogSettings(); }
        void PlaceModal(Rml::Element* dialog, int slot) override { m_view.PlaceDialog(dialog, slot); }
        bool IsFullscreen() override { return m_view.IsDialogFullscreen(); }
        View& m_view;
    };

    SettingsHost m_settings;
    RecordingHost m_recording;
};

}  // namespace multiviewer
