/*
 * Fills and drives the synchronized-recording dialog against the host's live record of one slot.
 * The constructor moves the dialog into the host's "modal" element and wires the start button, and
 * RegisterButtons tags each record and stop button with its slot. Opening asks the host to place
 * the dialog and pick the slot, then rebuilds one row per real source whose switch writes its
 * selection flag straight into that record. Start launches a recorder for each listed, selected
 * source and counts them, while a stop button stops the selected sources that are still recording.
 */
#include "ModalSynchronizedRecording.h"

#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "App.h"
#include "DialogElements.h"
#include "OverlayTexts.h"
#include "RecordingHandler.h"
#include "Rocket.h"
#include "ShownName.h"
#include "SourceNames.h"
#include "VevizerorSettings.h"
#include "View.h"

namespace multiviewer
{

namespace
{

const char* const kFragmentPath = "gui/view/modal-synchronized-recording.rml";

bool IsRealSource(const SourceSettings& source)
{
    return !source.SourceName.empty() && !IsClockSource(source.SourceName);
}

// Whether a selected source's recorder is starting or stopping: a synchronized start or stop of
// the multiview is under way.
bool SynchronizedChangeUnderWay(const VevizerorSettings& settings)
{
    // Recording is dereferenced for every selected source, so each one needs a recording object;
    // unselected sources count for nothing even while they start or stop.
    for (const SourceSettings& source : settings.Sources)
    {
        if (!source.SelectedForSynchronizedRecording)
            continue;
        const RecordingState state = source.Recording->State;
        // Any state other than Idle or Recording counts as a change under way.
        if (state != RecordingState::Idle && state != RecordingState::Recording)
            return true;
    }
    return false;
}

}  // namespace

CModalSynchronizedRecording::CModalSynchronizedRecording(CView* view, IModalSynchronizedRecordingHost* host)
    : View(view), Host(host)
{
    Rml::ElementPtr fragment = ReadDialogFragment(*view, kFragmentPath);
    Rml::Element* modal = view->GetElementById("modal");
    // Checked before the move, so a host without the slot gets an exception instead of a null
    // dereference.
    if (!modal || !modal->GetFirstChild())
        throw std::runtime_error("The synchronized-recording dialog's host has no \"modal\" with a first child");
    modal->GetFirstChild()->AppendChild(TakeFirstElement(*fragment));
    const char* const requiredIds[] = {"modal-synchronized-recording", "source-list",
                                       "btn-start-synchronized-recording"};
    // Runs after the append because the ids are looked up in the view's document, where the
    // fragment's elements only appear once appended.
    RequireFragmentIds(*view, kFragmentPath, requiredIds);
    view->GetElementById("btn-start-synchronized-recording")
        ->AddEventListener(Rml::EventId::Click, MakeListener(this, &CModalSynchronizedRecording::OnStart));
}

void CModalSynchronizedRecording::RegisterButtons(const Rml::ElementList& recordButtons,
                                                  const Rml::ElementList& stopButtons)
{
    // One listener serves a whole list; the handler learns which button fired from its
    // "data-slot". For example, the third button of a list gets slot 2.
    const auto registerList = [this](const Rml::ElementList& buttons, void (CModalSynchronizedRecording::*handler)(Rml::Event&)) {
        Rml::EventListener* listener = MakeListener(this, handler);
        for (size_t slot = 0; slot < buttons.size(); ++slot)
        {
            buttons[slot]->AddEventListener(Rml::EventId::Click, listener);
            buttons[slot]->SetAttribute("data-slot", static_cast<int>(slot));
        }
    };
    registerList(recordButtons, &CModalSynchronizedRecording::OnOpen);
    registerList(stopButtons, &CModalSynchronizedRecording::OnStop);
}

void CModalSynchronizedRecording::Update()
{
}

void CModalSynchronizedRecording::OnOpen(Rml::Event& event)
{
    Rml::Element* dialog = View->GetElementById("modal-synchronized-recording");
    // PlaceModal comes before GetSettings because the host may switch the slot that GetSettings
    // returns; a button without "data-slot" acts for slot 0.
    Host->PlaceModal(dialog, event.GetCurrentElement()->GetAttribute<int>("data-slot", 0));
    VevizerorSettings& settings = Host->GetSettings();
    // Read from the record, not from the button's blinking: the host may blink a child of it.
    if (SynchronizedChangeUnderWay(settings))
        return;
    View->GetElementById("modal")->SetClass("hidden", false);
    AppInstance->GetRocket()->RefreshHover();
    dialog->SetClass("hidden", false);

    int realSources = 0;
    for (const SourceSettings& source : settings.Sources)
        realSources += IsRealSource(source);
    // Windowed with up to 4 real sources gives "low"; fullscreen or 5 or more gives "high".
    // Exactly one of the two classes is set.
    const bool low = !Host->IsFullscreen() && realSources <= 4;
    dialog->SetClass("low", low);
    dialog->SetClass("high", !low);

    Rml::ElementDocument& document = *View->GetDocument();
    Rml::Element* list = View->GetElementById("source-list");
    // Rows and switches from an earlier opening, possibly of another slot, are dropped with their
    // listeners.
    list->SetInnerRML("");
    // Each switch writes into the record that was current when the list was built, not into
    // whatever GetSettings returns later.
    VevizerorSettings* record = &settings;
    for (size_t i = 0; i < settings.Sources.size(); ++i)
    {
        const SourceSettings& source = settings.Sources[i];
        if (!IsRealSource(source))
            continue;
        // The index is the position in Sources, not the row number, so empty and clock slots leave
        // gaps; "data-source" maps a row back.
        const int index = static_cast<int>(i);
        Rml::ElementPtr row = MakeElement(document, "div", {"clear", "row"});
        Rml::ElementPtr nameBlock = document.CreateElement("div");
        nameBlock->AppendChild(document.CreateElement("ghost"));
        Rml::ElementPtr name = MakeElement(document, "span", {"source-name"});
        name->SetAttribute("data-source", index);
        name->AppendChild(document.CreateTextNode(ShownName(DisplayedSourceName(source))));
        nameBlock->AppendChild(std::move(name));
        row->AppendChild(std::move(nameBlock));

        Rml::ElementPtr label = document.CreateElement("label");
        Rml::ElementPtr toggle = document.CreateElement("switch");
        toggle->SetAttribute("data-source", index);
        toggle->SetClass("on", source.SelectedForSynchronizedRecording);
        toggle->AddEventListener(Rml::EventId::Click, CView::CEventListener::Create([this, record](Rml::Event& click) {
                                     OnSwitch(click, *record);
                                 }));
        label->AppendChild(std::move(toggle));
        row->AppendChild(std::move(label));
        list->AppendChild(std::move(row));
    }
    UpdateStartButton();
}

void CModalSynchronizedRecording::OnSwitch(Rml::Event& event, VevizerorSettings& settings)
{
    Rml::Element* toggle = event.GetCurrentElement();
    const int index = toggle->GetAttribute<int>("data-source", -1);
    // The record takes the switch's current "on" class; an index IsSourceIndex rejects, such as
    // the default -1, leaves the record alone but still updates the button.
    if (IsSourceIndex(settings, index))
        settings.Sources[static_cast<size_t>(index)].SelectedForSynchronizedRecording = toggle->IsClassSet("on");
    UpdateStartButton();
}

void CModalSynchronizedRecording::UpdateStartButton()
{
    Rml::ElementList toggles;
    // The switches shown, not the record, decide the button, so it follows exactly what the user
    // sees.
    View->GetElementById("modal-synchronized-recording")->GetElementsByTagName(toggles, "switch");
    bool anyOn = false;
    for (const Rml::Element* toggle : toggles)
        anyOn = anyOn || toggle->IsClassSet("on");
    View->GetElementById("btn-start-synchronized-recording")->SetClass("disabled", !anyOn);
}

void CModalSynchronizedRecording::OnStart(Rml::Event&)
{
    // Only listed sources can start, so a selected empty or clock slot never gets a recorder.
    const Rml::ElementList listed = ElementsOfClass(*View->GetElementById("modal-synchronized-recording"), "source-name");
    VevizerorSettings& settings = Host->GetSettings();
    // Reset first so the count equals this launch: with three listed sources of which two are
    // selected, two recorders start and the count ends at 2.
    settings.PendingSynchronizedRecorders = 0;
    CRecordingHandler& handler = *CRecordingHandler::Instance();
    for (const Rml::Element* name : listed)
    {
        const int index = name->GetAttribute<int>("data-source", -1);
        if (!IsSourceIndex(settings, index))
            continue;
        SourceSettings& source = settings.Sources[static_cast<size_t>(index)];
        if (!source.SelectedForSynchronizedRecording)
            continue;
        handler.StartRecording(source, handler.MakeRecordingFileName(settings, index, true), true);
        ++settings.PendingSynchronizedRecorders;
    }
}

void CModalSynchronizedRecording::OnStop(Rml::Event& event)
{
    // PlaceModal lets the host make the clicked slot's record the one GetSettings returns; the
    // dialog itself is not shown.
    Host->PlaceModal(View->GetElementById("modal-synchronized-recording"),
                     event.GetCurrentElement()->GetAttribute<int>("data-slot", 0));
    VevizerorSettings& settings = Host->GetSettings();
    // Stopping tells the listening views, which may replace the record: indexes, not iterators.
    for (size_t i = 0; i < settings.Sources.size(); ++i)
    {
        const SourceSettings& source = settings.Sources[i];
        SourceRecording& recording = *source.Recording;
        const RecordingState state = recording.State;
        // A source with no process, an idle one or one already stopping is skipped, so no stop is
        // sent twice.
        if (source.SelectedForSynchronizedRecording && recording.Process && state != RecordingState::Idle &&
            state != RecordingState::Stopping)
            CRecordingHandler::Instance()->StopRecording(recording, true);
    }
}

}  // namespace multiviewer
