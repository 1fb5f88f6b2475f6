#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioMonitor.h"
#include "DialogHostAdapter.h"
#include "ModalEditVevizerorer.h"
#include "ModalSynchronizedRecording.h"
#include "RecordingHandler.h"
#include "View.h"
#include "VevizerorLayout.h"

namespace multiviewer
{

struct MessageHeader;
struct SourceSettings;
struct VevizerorSettings;

// One multiview slot over the whole window: its live picture, a box per layout cell with that
// cell's recording controls (record, stop, elapsed time, indicator) and audio controls (speaker,
// mixer, audio swap), the slot's synchronized-recording buttons, timer and status, a menu button
// for the settings dialog and an exit button back to the overview. The picture stands whole below
// the title bar, at 16:9. The controls fade out 5 s after the mouse last moved, unless a dialog is
// open; the signs of a running recording stay.
//
// The view is the program's only player of local audio: while it is shown it monitors the sources
// whose speakers are on through an audio monitor, with each source's channels routed left and
// right in the mixer dialog. It also reports every recorder failure, of any slot, in an error box.
// GUI thread only (the audio monitor runs a thread of its own).
class CViewFullscreen : public CView, public IRecordingSink
{
public:
    // seconds: the clock of the fade-out; outputs: where monitored audio plays.
    CViewFullscreen(std::function<double()> seconds, MonitorOutputFactory outputs,
                    CAudioMonitor::ReceiverFactory receivers = {});
    ~CViewFullscreen() override;

    // The slot to show; the application brings the view to the front at its next turn.
    void ShowVevizeror(int slot);
    int GetSlot() const { return m_slot; }

    void SetRecordingIndicator(bool on, bool blink, int source) override;
    void Show() override;
    void Hide() override;
    void Update() override;
    virtual void TogglSynchronizedRecordingButtons();

    // One cell's single-source recording controls.
    void SetRecordButtons(bool stopShown, bool blink, int source);
    // An elapsed time into a cell's timer, or into the synchronized timer for source -1.
    void SetRecordingTimer(double seconds, int source);

    void OnRecordingTime(int vevizerorIndex, double seconds) override;
    void OnRecordingStateChanged(int vevizerorIndex, int sourceIndex, int state) override;
    void OnRecordingError(int vevizerorIndex, int sourceIndex, const std::string& message) override;

    // Audio monitoring: optionally (re)starts the monitor's thread, then monitors source when it
    // is 0 or more. StopAudio ends the thread and every receiver.
    void PlayAudio(int source, int ndiMode, bool restartThread);
    void StopAudio();
    std::vector<int> GetMonitoredSources() const { return m_audio.MonitoredSources(); }
    bool IsAudioRunning() const { return m_audio.IsRunning(); }

private:
    friend class CDialogHostAdapter<CViewFullscreen>;

    VevizerorSettings& LiveSettings() const;
    // The cell index in a clicked element's "data-source", or -1 when it names no cell of the
    // live record.
    int ClickedSource(Rml::Element* element) const;
    // The first element of a class whose "data-source" is source; null when none.
    Rml::Element* CellElement(const std::string& className, int source) const;
    // Puts the picture and the controls over it below the title bar in a window of that size;
    // the picture's place.
    Rectangle PlacePicture(int width, int height);
    void BuildCells(const VevizerorSettings& settings);
    void AddCellControls(Rml::Element& cell, const SourceSettings& source, const std::string& audioSource, int index);
    // Controls by the state the recording is in now: Show, and after settings change.
    void SetRecordButtonsFromState(const VevizerorSettings& settings);
    void TrackSingleRecordings(VevizerorSettings& settings);
    void FadeOutWhenIdle();
    // Whether the settings or the synchronized-recording dialog is shown: the fade-out waits.
    bool IsDialogOpen() const;

    // What the dialogs ask of their host (CDialogHostAdapter): they edit the shown slot and open
    // at the top right.
    VevizerorSettings& DialogSettings() const { return LiveSettings(); }
    void ApplyDialogSettings(const VevizerorSettings& settings);
    static void PlaceDialog(Rml::Element* dialog, int slot);
    static void RefreshAfterDialog() {}
    float DialogLeft() const;
    static bool IsDialogFullscreen() { return true; }

    void OnKeyDown(Rml::Event& event);
    void OnMouseMove(Rml::Event& event);
    void OnRecordClick(Rml::Event& event);
    void OnStopClick(Rml::Event& event);
    static void OnWindowSizeChanged(void* self, const MessageHeader* message);

    // Audio side (ViewFullscreenAudio.cpp).
    void OnSpeakerClick(Rml::Event& event);
    void ShowMixingMatrix(Rml::Event& event);
    void ShowAudioSwap(Rml::Event& event);
    void OnMixingMatrixClick(Rml::Event& event);
    void OnAudioSwapChange(Rml::Event& event);
    void OnAudioModalHidden(Rml::Event& event);
    // The speakers and mixers by the monitored sources.
    void ShowMonitoredSources();
    // Opens an audio dialog for the clicked button's cell; the cell, or -1 when it names none.
    int OpenAudioDialog(Rml::Event& event, const std::string& dialogId);
    void FillMixingMatrix(const SourceSettings& source);
    void FillAudioSwapSources(const std::string& selected);
    // The monitor takes each monitored source's routing from the live record.
    void ApplyRoutes();

    int m_slot = 0;
    std::function<double()> m_seconds;
    CDialogHostAdapter<CViewFullscreen> m_dialogHosts{*this};
    std::unique_ptr<CModalEditVevizerorer> m_settingsDialog;
    std::unique_ptr<CModalSynchronizedRecording> m_recordingDialog;
    CAudioMonitor m_audio;
    double m_lastMouseMove = 0;  // 0: no fade-out pending
    bool m_fillingAudioSwap = false;
    bool m_subscribed = false;
    // Listeners of the cells' controls, rebuilt at every Show.
    CEventListener::Pinned m_recordListener;
    CEventListener::Pinned m_stopListener;
    CEventListener::Pinned m_speakerListener;
    CEventListener::Pinned m_mixerListener;
    CEventListener::Pinned m_audioSwapListener;
};

}  // namespace multiviewer
