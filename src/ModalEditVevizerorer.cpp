/*
 * Builds the settings dialog of one multiviewer from an RML fragment placed into the host view's
 * "modal" and "modal2" containers, and keeps the host's settings in step with what the user
 * changes there. An open button records its slot, and OnOpen fills every field, toggle and source
 * row from Host->GetSettings. Each edit handler copies the host's settings, changes the one field
 * it owns and hands the copy to Host->ApplySettings, so the elements are the only state kept here
 * besides IsOpen. Name and recording directory differ: they are committed only when the dialog
 * hides, after the directory passes its check. IsOpen is false while the dialog is being filled,
 * so the change events that filling raises store nothing.
 */
#include "ModalEditVevizerorer.h"

#include <Rml/Context.h>
#include <Rml/Core.h>
#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControlSelect.h>
#include <Rml/Event.h>

#include <cstdlib>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "App.h"
#include "DialogElements.h"
#include "FieldText.h"
#include "OverlayTexts.h"
#include "RecordingDirectoryCheck.h"
#include "ResolutionPresets.h"
#include "Rocket.h"
#include "ShownName.h"
#include "SourceNames.h"
#include "StringHelpers.h"
#include "VevizerorSettings.h"
#include "View.h"
#include "ViewMessagebox.h"

namespace multiviewer
{

// A class's index here is the column SourceFlag maps (0 audio meter, 1 source name, 2 tally);
// rows, per-row clicks and heading clicks all find a check's column through this class.
const std::array<std::string, 3> SourceCheckClassNames = {"check-audio-meter", "check-source-name", "check-tally"};

namespace
{

const char* const kFragmentPath = "gui/view/modal-edit-multiviewer.rml";

// The ids the dialog's code relies on; the fragment must provide each of them.
const char* const kRequiredIds[] = {
    "modal-edit-multiviewer", "modal-edit-custom-source-name", "custom-source-name", "multiviewer-name",
    "recording-directory", "recording-directory-row", "synchronized-recording-row", "full-resolution",
    "proxy-resolution", "audio-only", "vevizeror-resolution", "audio-source", "btn-toggle-analytics",
    "btn-toggle-synchronized-recording", "source-settings"};

// The overlay flag of a source that a check-box column edits.
template <class Source>
auto& SourceFlag(Source& source, size_t column)
{
    // Returns a reference, so assigning to the result changes the source itself; any column past 1
    // maps to the tally flag.
    switch (column)
    {
    case 0:
        return source.ShowAudioMeter;
    case 1:
        return source.ShowSourceName;
    default:
        return source.ShowTallyIndicator;
    }
}

// Whether a recorder of any cell runs: synchronized recording cannot be switched meanwhile, since
// switching clears the selection through which the running recorders are stopped.
bool AnySourceRecording(const VevizerorSettings& settings)
{
    // A source without a name is counted as well, since its recorder state is checked the same
    // way.
    for (const SourceSettings& source : settings.Sources)
    {
        if (source.Recording->State != RecordingState::Idle)
            return true;
    }
    return false;
}

// Gives absent when the element has no such attribute.
Rml::String AttributeText(const Rml::Element* element, const Rml::String& name, const Rml::String& absent)
{
    return element->GetAttribute<Rml::String>(name, absent);
}

}  // namespace

// Throws std::runtime_error when the host lacks its containers or the resolution element is not a
// select; every listener is attached once, here.
CModalEditVevizerorer::CModalEditVevizerorer(CView* view, IModalEditVevizerorerHost* host)
    : View(view), Host(host)
{
    Rml::ElementPtr fragment = ReadDialogFragment(*view, kFragmentPath);
    Rml::Element* modal = view->GetElementById("modal");
    Rml::Element* modal2 = view->GetElementById("modal2");
    // The dialog goes into modal's first child, so that child must exist before anything is
    // appended.
    if (!modal || !modal->GetFirstChild() || !modal2)
        throw std::runtime_error("The settings dialog's host has no \"modal\" with a first child and \"modal2\"");
    // The editor stands in a container of its own: a dismiss inside it must not reach the dialog.
    modal->GetFirstChild()->AppendChild(TakeFirstElement(*fragment));
    // The second call gets the element after the one placed above: the custom-name editor, in its
    // own container.
    modal2->AppendChild(TakeFirstElement(*fragment));
    // Ids are looked up through the view, so the check can only run after both parts are placed.
    RequireFragmentIds(*view, kFragmentPath, kRequiredIds);

    auto* resolution = dynamic_cast<Rml::ElementFormControlSelect*>(view->GetElementById("vevizeror-resolution"));
    if (!resolution)
        throw std::runtime_error("\"vevizeror-resolution\" is not a select");
    // Option values are preset indices as text ("0", "1", ...); OnOpen selects by std::to_string
    // of the stored index and OnResolutionChange parses it back with atoi.
    for (size_t j = 0; j < ResolutionPresets.size(); ++j)
        resolution->Add(Rml::EscapeRml(ResolutionPresets[j].Name), std::to_string(j));

    Rml::Element* dialog = view->GetElementById("modal-edit-multiviewer");
    // One listener on the dialog serves every click inside it; OnModalClick tells pencils and
    // checks apart by the target element.
    dialog->AddEventListener(Rml::EventId::Click, MakeListener(this, &CModalEditVevizerorer::OnModalClick));
    Rml::EventListener* headingListener = MakeListener(this, &CModalEditVevizerorer::OnHeadingCheck);
    // One listener is shared by every heading found now; headings added later get none.
    for (Rml::Element* heading : ElementsOfClass(*view->GetDocument(), "heading-check"))
        heading->AddEventListener(Rml::EventId::Click, headingListener);
    view->GetElementById("audio-source")
        ->AddEventListener(Rml::EventId::Change, MakeListener(this, &CModalEditVevizerorer::OnAudioSourceChange));
    resolution->AddEventListener(Rml::EventId::Change, MakeListener(this, &CModalEditVevizerorer::OnResolutionChange));
    view->GetElementById("btn-toggle-synchronized-recording")
        ->AddEventListener(Rml::EventId::Click,
                           MakeListener(this, &CModalEditVevizerorer::OnToggleSynchronizedRecording));
    view->GetElementById("btn-toggle-analytics")
        ->AddEventListener(Rml::EventId::Click, MakeListener(this, &CModalEditVevizerorer::OnToggleAnalytics));
    Rml::EventListener* radioListener = MakeListener(this, &CModalEditVevizerorer::OnNdiModeRadio);
    for (Rml::Element* radio : ElementsOfClass(*view->GetDocument(), "ndi-low-quality"))
        radio->AddEventListener(Rml::EventId::Click, radioListener);
    // Hiding the dialog is what commits the name and the recording directory.
    dialog->AddEventListener(Rml::EventId::Hide, MakeListener(this, &CModalEditVevizerorer::OnModalHidden));
    view->GetElementById("modal-edit-custom-source-name")
        ->AddEventListener(Rml::EventId::Hide, MakeListener(this, &CModalEditVevizerorer::OnCustomNameHidden));
}

// Each button carries its position as data-slot, so the third button opens the dialog with slot 2.
void CModalEditVevizerorer::RegisterOpenButtons(const Rml::ElementList& buttons)
{
    Rml::EventListener* listener = MakeListener(this, &CModalEditVevizerorer::OnOpen);
    for (size_t slot = 0; slot < buttons.size(); ++slot)
    {
        buttons[slot]->AddEventListener(Rml::EventId::Click, listener);
        buttons[slot]->SetAttribute("data-slot", static_cast<int>(slot));
    }
}

void CModalEditVevizerorer::Update()
{
}

void CModalEditVevizerorer::OnOpen(Rml::Event& event)
{
    // A failed close leaves the dialog open; filling the selects below sends "change", which
    // must store nothing until the dialog is filled.
    IsOpen = false;
    // Hover is recomputed after each layer is revealed and after the dialog is placed.
    CRocket* rocket = AppInstance->GetRocket();
    View->GetElementById("modal")->SetClass("hidden", false);
    rocket->RefreshHover();
    Rml::Element* dialog = View->GetElementById("modal-edit-multiviewer");
    dialog->SetClass("hidden", false);
    // A button without data-slot places the dialog as slot 0.
    Host->PlaceModal(dialog, event.GetCurrentElement()->GetAttribute<int>("data-slot", 0));
    rocket->RefreshHover();
    const VevizerorSettings& settings = *Host->GetSettings();

    Rml::Element* name = View->GetElementById("multiviewer-name");
    name->SetAttribute("value", FieldText(*name, settings.Name));
    name->Focus();
    // NdiMode 0, 1 and 2 light one of the three buttons each; any other value lights none.
    View->GetElementById("full-resolution")->SetClass("on", settings.NdiMode == 0);
    View->GetElementById("proxy-resolution")->SetClass("on", settings.NdiMode == 1);
    View->GetElementById("audio-only")->SetClass("on", settings.NdiMode == 2);
    Select(*View, "vevizeror-resolution")->SetValue(std::to_string(settings.VevizerorResolution));
    Rml::Element* directory = View->GetElementById("recording-directory");
    directory->SetAttribute("value", FieldText(*directory, settings.RecordingDirectory));
    View->GetElementById("recording-directory-row")->SetClass("hidden", false);
    View->GetElementById("synchronized-recording-row")->SetClass("hidden", false);
    Rml::Element* synchronized = View->GetElementById("btn-toggle-synchronized-recording");
    synchronized->SetClass("on", settings.SynchronizedRecording);
    // Recomputed only on opening and on each click of the toggle.
    synchronized->SetClass("disabled", AnySourceRecording(settings));
    View->GetElementById("btn-toggle-analytics")->SetClass("on", settings.ShowAnalytics);
    // Filled before IsOpen is set, so the audio select's change from SetValue is ignored by
    // OnAudioSourceChange.
    FillSources(settings);
    IsOpen = true;
}

// Rebuilds the audio list and the rows from scratch; unnamed and clock sources get neither. Rows
// keep the index into Sources: with Sources A, "", a clock, A, rows get indices 0 and 3 and the
// list holds "-" and A once.
void CModalEditVevizerorer::FillSources(const VevizerorSettings& settings)
{
    Rml::ElementFormControlSelect* audio = Select(*View, "audio-source");
    audio->RemoveAll();
    // The first option, with an empty value, stands for no audio source.
    audio->Add("-", "");
    Rml::Element* rows = View->GetElementById("source-settings");
    rows->SetInnerRML("");
    std::unordered_set<std::string> listed;
    for (size_t i = 0; i < settings.Sources.size(); ++i)
    {
        const SourceSettings& source = settings.Sources[i];
        if (source.SourceName.empty() || IsClockSource(source.SourceName))
            continue;
        rows->AppendChild(MakeSourceRow(static_cast<int>(i), ShownName(DisplayedSourceName(source)), settings));
        if (listed.insert(source.SourceName).second)
            audio->Add(Rml::EscapeRml(source.SourceName), source.SourceName);
    }
    audio->SetValue(settings.AudioSource);
}

// A row holds the name with its pencil, then one check per SourceCheckClassNames column; text,
// pencil and checks all carry the source's index as data-source.
Rml::ElementPtr CModalEditVevizerorer::MakeSourceRow(int index, const std::string& shownName,
                                                     const VevizerorSettings& settings)
{
    Rml::ElementDocument& document = *View->GetDocument();
    Rml::ElementPtr row = MakeElement(document, "row", {"items-stretch"});
    Rml::ElementPtr nameBlock = MakeElement(document, "div", {"self-center", "w-4-5"});
    Rml::ElementPtr nameLine = MakeElement(document, "row", {"items-center"});
    Rml::ElementPtr nameText = MakeElement(document, "div", {"source-name", "w-100"});
    // OnCustomNameHidden finds this text by its data-source to replace it in place.
    nameText->SetAttribute("data-source", index);
    nameText->AppendChild(document.CreateTextNode(shownName));
    nameLine->AppendChild(std::move(nameText));
    Rml::ElementPtr pencil = MakeElement(document, "img", {"btn-edit-sourcename"});
    pencil->SetAttribute("src", Rml::String("/gui/img/edit.svg"));
    pencil->SetAttribute("data-source", index);
    nameLine->AppendChild(std::move(pencil));
    nameBlock->AppendChild(std::move(nameLine));
    row->AppendChild(std::move(nameBlock));

    const SourceSettings& source = settings.Sources[static_cast<size_t>(index)];
    for (size_t column = 0; column < SourceCheckClassNames.size(); ++column)
    {
        Rml::ElementPtr label = MakeElement(document, "label", {"w-2-5", "relative"});
        Rml::ElementPtr check = MakeElement(document, "check", {SourceCheckClassNames[column]});
        // Each check starts from the flag its column maps to.
        check->SetClass("on", SourceFlag(source, column));
        check->SetAttribute("data-source", index);
        label->AppendChild(std::move(check));
        row->AppendChild(std::move(label));
    }
    return row;
}

// The pencil is tested first because it is an image too, and images are otherwise taken as clicks
// on their parent.
void CModalEditVevizerorer::OnModalClick(Rml::Event& event)
{
    Rml::Element* target = event.GetTargetElement();
    if (target->IsClassSet("btn-edit-sourcename"))
    {
        OpenCustomNameEditor(target);
        return;
    }
    // A plain image counts as a click on its parent, which may then be a label or a check.
    if (target->GetTagName() == "img")
        target = target->GetParentNode();
    // A click on a label is taken as one on its first child, the check.
    if (target && target->GetTagName() == "label")
        target = target->GetFirstChild();
    if (target && target->GetTagName() == "check")
        OnSourceCheck(target);
}

// An index outside Sources opens nothing; the editor keeps the index as data-source for
// OnCustomNameHidden.
void CModalEditVevizerorer::OpenCustomNameEditor(Rml::Element* pencil)
{
    const VevizerorSettings& settings = *Host->GetSettings();
    const int index = pencil->GetAttribute<int>("data-source", 0);
    if (!IsSourceIndex(settings, index))
        return;
    Rml::Element* field = View->GetElementById("custom-source-name");
    field->SetAttribute("value", FieldText(*field, settings.Sources[static_cast<size_t>(index)].CustomSourceName));
    Rml::Element* editor = View->GetElementById("modal-edit-custom-source-name");
    editor->SetAttribute("data-source", index);
    editor->SetClass("hidden", false);

    // The editor, 54 dp high, is centred on the pencil's line, 18 dp right of the dialog's edge.
    const float dp = View->GetDocument()->GetContext()->GetDensityIndependentPixelRatio();
    // Top is measured from the document's top; with dp 2 and a pencil 40 high, the editor starts
    // (40 - 108) / 2 = 34 above it.
    const float top = pencil->GetAbsoluteTop() - View->GetDocument()->GetAbsoluteTop();
    SetElementPosition(editor, Rml::Vector2i(static_cast<int>(Host->GetModalLeft() + 18 * dp),
                                             static_cast<int>(top + (pencil->GetClientHeight() - 54 * dp) * 0.5f)));
    // The editor's container is hidden apart from the dialog, so it is shown here as well.
    View->GetElementById("modal2")->SetClass("hidden", false);
    field->Focus();
    AppInstance->GetRocket()->RefreshHover();
}

// The check's current "on" class becomes the flag of the column its class names; other columns
// stay as stored.
void CModalEditVevizerorer::OnSourceCheck(Rml::Element* check)
{
    VevizerorSettings copy = *Host->GetSettings();
    const int index = check->GetAttribute<int>("data-source", 0);
    if (!IsSourceIndex(copy, index))
        return;
    SourceSettings& source = copy.Sources[static_cast<size_t>(index)];
    // Only the column whose class the check carries is written.
    for (size_t column = 0; column < SourceCheckClassNames.size(); ++column)
    {
        if (check->IsClassSet(SourceCheckClassNames[column]))
            SourceFlag(source, column) = check->IsClassSet("on");
    }
    Host->ApplySettings(copy);
}

// The heading's data-kind names the column ("tally" gives "check-tally"). When every check is on
// all turn off, otherwise all turn on: two of three on gives three on. With no checks, allOn stays
// true and settings are applied unchanged.
void CModalEditVevizerorer::OnHeadingCheck(Rml::Event& event)
{
    const std::string columnClass = "check-" + AttributeText(event.GetTargetElement(), "data-kind", "");
    VevizerorSettings copy = *Host->GetSettings();
    const Rml::ElementList checks = ElementsOfClass(*View->GetDocument(), columnClass);
    bool allOn = true;
    for (const Rml::Element* check : checks)
        allOn = allOn && check->IsClassSet("on");
    const bool on = !allOn;
    for (Rml::Element* check : checks)
    {
        const int index = check->GetAttribute<int>("data-source", 0);
        // A check with an out-of-range index keeps its look as well as its flag.
        if (!IsSourceIndex(copy, index))
            continue;
        for (size_t column = 0; column < SourceCheckClassNames.size(); ++column)
        {
            if (check->IsClassSet(SourceCheckClassNames[column]))
                SourceFlag(copy.Sources[static_cast<size_t>(index)], column) = on;
        }
        // The checks receive no click of their own, so their look is set here.
        check->SetClass("on", on);
    }
    Host->ApplySettings(copy);
}

// A click on a label is taken as one on its last child; the radio's value is parsed with atoi, so
// a missing or non-numeric value stores mode 0.
void CModalEditVevizerorer::OnNdiModeRadio(Rml::Event& event)
{
    Rml::Element* radio = event.GetCurrentElement();
    if (radio->GetTagName() == "label")
        radio = radio->GetLastChild();
    if (!radio || radio->GetTagName() != "radio")
        return;
    VevizerorSettings copy = *Host->GetSettings();
    copy.NdiMode = std::atoi(AttributeText(radio, "value", "0").c_str());
    Host->ApplySettings(copy);
}

void CModalEditVevizerorer::OnResolutionChange(Rml::Event&)
{
    // Ignores the change sent while OnOpen fills the select.
    if (!IsOpen)
        return;
    VevizerorSettings copy = *Host->GetSettings();
    // Parses the option value back to the preset index it was built from.
    copy.VevizerorResolution = std::atoi(Select(*View, "vevizeror-resolution")->GetValue().c_str());
    Host->ApplySettings(copy);
}

void CModalEditVevizerorer::OnAudioSourceChange(Rml::Event&)
{
    if (!IsOpen)
        return;
    VevizerorSettings copy = *Host->GetSettings();
    // The "-" option stores an empty audio source.
    copy.AudioSource = Select(*View, "audio-source")->GetValue();
    Host->ApplySettings(copy);
}

void CModalEditVevizerorer::OnToggleAnalytics(Rml::Event& event)
{
    VevizerorSettings copy = *Host->GetSettings();
    // The toggle has already switched its own class, so its class is the new value.
    copy.ShowAnalytics = event.GetCurrentElement()->IsClassSet("on");
    Host->ApplySettings(copy);
}

// The disabled look is refreshed on every click, since recorders may have started or stopped since
// opening.
void CModalEditVevizerorer::OnToggleSynchronizedRecording(Rml::Event& event)
{
    Rml::Element* toggle = event.GetCurrentElement();
    VevizerorSettings copy = *Host->GetSettings();
    const bool recording = AnySourceRecording(copy);
    toggle->SetClass("disabled", recording);
    if (recording)
    {
        // The switch has already toggled itself: put it back and change nothing.
        toggle->SetClass("on", !toggle->IsClassSet("on"));
        return;
    }
    copy.SynchronizedRecording = toggle->IsClassSet("on");
    for (SourceSettings& source : copy.Sources)
        source.SelectedForSynchronizedRecording = false;
    Host->ApplySettings(copy);
}

// A recording directory that fails its check shows the error, stops the hide event and leaves the
// settings and IsOpen as they were; an empty one after trimming is stored without a check.
void CModalEditVevizerorer::OnModalHidden(Rml::Event& event)
{
    const VevizerorSettings& settings = *Host->GetSettings();
    // Each field stands for its stored text until the user changes it: editing one leaves the
    // other whole, also when it is longer than its field.
    const std::string name = FieldValue(*View->GetElementById("multiviewer-name"), settings.Name);
    std::string directory = FieldValue(*View->GetElementById("recording-directory"), settings.RecordingDirectory);
    Trim(directory);
    if (!directory.empty())
    {
        const std::string problem = CheckRecordingDirectory(directory);
        if (!problem.empty())
        {
            ShowError(problem);
            event.StopPropagation();
            return;
        }
    }

    VevizerorSettings copy = settings;
    // Settings are applied and the host refreshed only when name or directory differ from what is
    // stored.
    const bool changed = name != settings.Name || directory != settings.RecordingDirectory;
    copy.Name = name;
    copy.RecordingDirectory = directory;
    if (changed)
    {
        Host->ApplySettings(copy);
        Host->Refresh();
    }
    IsOpen = false;
}

// An index of -1, the default when the editor never opened, or any out-of-range one, stores
// nothing; a name unchanged after trimming stores nothing either.
void CModalEditVevizerorer::OnCustomNameHidden(Rml::Event&)
{
    Rml::Element* editor = View->GetElementById("modal-edit-custom-source-name");
    // Closed together with the dialog, the editor's container is not hidden by the dismiss.
    View->GetElementById("modal2")->SetClass("hidden", true);
    const VevizerorSettings& settings = *Host->GetSettings();
    const int index = editor->GetAttribute<int>("data-source", -1);
    if (!IsSourceIndex(settings, index))
        return;
    const SourceSettings& source = settings.Sources[static_cast<size_t>(index)];
    std::string name = FieldValue(*View->GetElementById("custom-source-name"), source.CustomSourceName);
    Trim(name);
    if (name == source.CustomSourceName)
        return;
    // An empty name clears the custom name, and the row shows the source name again.
    const std::string shown = ShownName(name.empty() ? source.SourceName : name);
    VevizerorSettings copy = settings;
    copy.Sources[static_cast<size_t>(index)].CustomSourceName = name;
    Host->ApplySettings(copy);

    Rml::ElementDocument& document = *View->GetDocument();
    // Only the matching name text is replaced, so the rows and their checks are not rebuilt.
    for (Rml::Element* text : ElementsOfClass(*View->GetElementById("modal-edit-multiviewer"), "source-name"))
    {
        if (text->GetAttribute<int>("data-source", -1) == index)
            text->ReplaceChild(document.CreateTextNode(shown), text->GetFirstChild());
    }
}

void CModalEditVevizerorer::ShowError(const std::string& message)
{
    // One "ok" button; its callback does nothing.
    CViewMessagebox::Open("Error", message, {"ok"}, 0, [](int) {});
}

// Gives the dialog's left edge measured from the document's, or 0 when the view has no dialog.
float SettingsDialogLeft(const CView& view)
{
    Rml::Element* dialog = view.GetElementById("modal-edit-multiviewer");
    return dialog ? dialog->GetAbsoluteLeft() - view.GetDocument()->GetAbsoluteLeft() : 0.0f;
}

}  // namespace multiviewer
