#pragma once

#include <array>
#include <string>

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

// Class of each per-source check box by column: audio meter, source name, tally indicator.
extern const std::array<std::string, 3> SourceCheckClassNames;

// The settings dialog of one multiview slot. It lives inside a hosting view's document and edits
// the slot's name, recording directory, NDI receive mode, output resolution, audio source, the
// analytics and synchronized-recording switches and, per real source, the custom name and the
// three overlay flags. Every change but the name and the directory is handed to the host at once,
// as a changed copy of the live record; name and directory are applied when the dialog closes,
// after the directory has been checked. GUI thread only.
//
// Hosting: the host's document must hold an element "modal" whose first child takes the dialog
// and, after that first child, an element "modal2" that takes the custom-name editor (so that
// closing the editor leaves the dialog open, while closing the dialog also closes and applies an
// open editor). The host documents link the style sheet "/gui/view/dialogs.rcss". The host
// creates the dialog in its constructor with itself and its host interface, passes its elements
// of class "btn-menu" in document order to RegisterOpenButtons and calls Update from its own
// Update.
class CModalEditVevizerorer
{
public:
    // How the dialog reaches the view that hosts it.
    struct IModalEditVevizerorerHost
    {
        // The live record of the edited multiview; the dialog reads it, never writes it.
        virtual VevizerorSettings* GetSettings() = 0;
        // Stores the changed copy for the edited multiview and updates the host's controls.
        virtual void ApplySettings(const VevizerorSettings& settings) = 0;
        // Positions the dialog being opened; slot is the "data-slot" of the button that opened
        // it. Comes before the opening's first GetSettings.
        virtual void PlaceModal(Rml::Element* dialog, int slot) = 0;
        // Redraws what the host shows of the multiview after its name or directory changed.
        virtual void Refresh() = 0;
        // Left edge of the dialog in pixels, to place the custom-name editor beside it.
        virtual float GetModalLeft() = 0;

    protected:
        ~IModalEditVevizerorerHost() = default;
    };

    // Moves the dialog and the custom-name editor from "gui/view/modal-edit-multiviewer.rml" into
    // the view's document and wires their controls.
    CModalEditVevizerorer(CView* view, IModalEditVevizerorerHost* host);
    CModalEditVevizerorer(const CModalEditVevizerorer&) = delete;
    CModalEditVevizerorer& operator=(const CModalEditVevizerorer&) = delete;

    // Each button opens the dialog for the slot of its position in the list ("data-slot").
    void RegisterOpenButtons(const Rml::ElementList& buttons);
    // Once a GUI turn; nothing to do.
    void Update();

private:
    void OnOpen(Rml::Event& event);
    // A pencil opens the custom-name editor; a per-source check box changes its flag.
    void OnModalClick(Rml::Event& event);
    void OpenCustomNameEditor(Rml::Element* pencil);
    void OnSourceCheck(Rml::Element* check);
    // Turns a whole column of check boxes off when all are on, else on.
    void OnHeadingCheck(Rml::Event& event);
    void OnNdiModeRadio(Rml::Event& event);
    void OnResolutionChange(Rml::Event& event);
    void OnAudioSourceChange(Rml::Event& event);
    void OnToggleAnalytics(Rml::Event& event);
    void OnToggleSynchronizedRecording(Rml::Event& event);
    // Checks the recording directory, then applies name and directory; a failed check keeps the
    // dialog open.
    void OnModalHidden(Rml::Event& event);
    void OnCustomNameHidden(Rml::Event& event);

    // Fills the "source-settings" rows and the "audio-source" options from the record.
    void FillSources(const VevizerorSettings& settings);
    Rml::ElementPtr MakeSourceRow(int index, const std::string& shownName, const VevizerorSettings& settings);
    // An error box over the view; the dialog stays open.
    static void ShowError(const std::string& message);

    CView* View;
    IModalEditVevizerorerHost* Host;
    bool IsOpen = false;
};

// The settings dialog's left edge in pixels from the left of the view's document, where the
// dialog is drawn now: what a host's GetModalLeft returns, so the custom-name editor opens beside
// the dialog wherever the host's style sheet puts it.
float SettingsDialogLeft(const CView& view);

}  // namespace multiviewer
