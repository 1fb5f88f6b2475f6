#pragma once

#include <Rml/Types.h>

namespace Rml
{
class Element;
class Event;
}  // namespace Rml

namespace multiviewer
{

class CView;
struct VevizerorSettings;

// The dialog that records several sources of one multiview together. It lists the multiview's
// real sources (not empty, not a clock) with a switch each that selects the source; its start
// button launches one waiting recorder per selected source, and the recording handler starts them
// all at once when every one is ready. The host's stop buttons end the selected sources'
// recordings. GUI thread only.
//
// Hosting: the host's document must hold an element "modal" whose first child takes the dialog,
// and link the style sheet "/gui/view/dialogs.rcss". The host creates the dialog in its
// constructor, passes its synchronized record and stop buttons (classes "btn-synchronized-record"
// and "btn-synchronized-record-stop", in document order) to RegisterButtons and calls Update from
// its own Update. A host that wants to know when the dialog closes listens for "hide" on
// "modal-synchronized-recording".
class CModalSynchronizedRecording
{
public:
    // How the dialog reaches the view that hosts it.
    struct IModalSynchronizedRecordingHost
    {
        // The live record of the host's current slot; the dialog writes the selection flags and
        // the pending-recorder count into it.
        virtual VevizerorSettings& GetSettings() = 0;
        // Called when the dialog opens and when a stop button is clicked: positions the dialog
        // and, where the host shows several slots, makes slot the one GetSettings returns.
        virtual void PlaceModal(Rml::Element* dialog, int slot) = 0;
        // True when the host fills the window with one slot.
        virtual bool IsFullscreen() = 0;

    protected:
        ~IModalSynchronizedRecordingHost() = default;
    };

    // Moves the dialog from "gui/view/modal-synchronized-recording.rml" into the view's document.
    CModalSynchronizedRecording(CView* view, IModalSynchronizedRecordingHost* host);
    CModalSynchronizedRecording(const CModalSynchronizedRecording&) = delete;
    CModalSynchronizedRecording& operator=(const CModalSynchronizedRecording&) = delete;

    // Each button acts for the slot of its position in its list ("data-slot").
    void RegisterButtons(const Rml::ElementList& recordButtons, const Rml::ElementList& stopButtons);
    // Once a GUI turn; nothing to do.
    void Update();

private:
    // Opens the dialog unless a synchronized start or stop of the slot is under way.
    void OnOpen(Rml::Event& event);
    void OnSwitch(Rml::Event& event, VevizerorSettings& settings);
    void OnStart(Rml::Event& event);
    void OnStop(Rml::Event& event);

    // The start button is disabled while no listed source is selected.
    void UpdateStartButton();

    CView* View;
    IModalSynchronizedRecordingHost* Host;
};

}  // namespace multiviewer
