// The audio side of the full-screen view: the speakers that choose the monitored sources, the
// mixer that routes a source's channels left and right, and the audio-swap dialog that names
// another source as a cell's audio.
#include <Rml/Context.h>
#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementFormControlSelect.h>
#include <Rml/Event.h>

#include <algorithm>
#include <string>

#include "App.h"
#include "AudioDialogPlacement.h"
#include "DialogElements.h"
#include "NdiFinder.h"
#include "NetworkSourceNames.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "VevizerorSettings.h"
#include "ViewFullscreen.h"

namespace multiviewer
{
namespace
{

std::string Px(float value)
{
    // std::to_string prints six decimals, so 12.5 gives "12.500000px".
    return std::to_string(value) + "px";
}

AudioRoute RouteOf(const SourceSettings& source)
{
    // The left and right channel bitmasks of a source, as the audio monitor takes them.
    return {source.AudioMixLeft, source.AudioMixRight};
}

// Opens an audio dialog of widthDp at the button that opened it: under the button, or above it
// when the window has no room below; the arrow points at the button from the side it is on.
void PlaceAudioDialogAt(const CView& view, Rml::Element& button, int widthDp, const std::string& dialogId,
                        const std::string& sizerId, const std::string& arrowId)
{
    Rml::ElementDocument& document = *view.GetDocument();
    const float dp = document.GetContext()->GetDensityIndependentPixelRatio();
    // The width is set first so the sizer's offset size, read below, reflects it.
    view.GetElementById(sizerId)->SetProperty("width", std::to_string(widthDp) + "dp");
    Rml::Element* sizer = view.GetElementById(sizerId);
    Rml::Element* dialog = view.GetElementById(dialogId);
    // The anchor is in document coordinates, got by subtracting the document's absolute position
    // from the button's.
    const PixelRect anchor{button.GetAbsoluteLeft() - document.GetAbsoluteLeft(),
                           button.GetAbsoluteTop() - document.GetAbsoluteTop(), button.GetOffsetWidth(),
                           button.GetOffsetHeight()};
    // The sizer is the dialog's panel (the arrow stands outside it); it is laid out with its new
    // content and width when its size is read.
    const AudioDialogPlacement place =
        PlaceAudioDialog(anchor, sizer->GetOffsetWidth(), sizer->GetOffsetHeight(), document.GetClientWidth(),
                         document.GetClientHeight(), dp);
    dialog->SetClass("above", place.Above);
    dialog->SetProperty("left", Px(place.Left));
    dialog->SetProperty("top", Px(place.Top));
    view.GetElementById(arrowId)->SetProperty("left", Px(place.ArrowLeft));
}

Rml::ElementPtr TextDiv(Rml::ElementDocument& document, const std::string& text)
{
    Rml::ElementPtr div = MakeElement(document, "div", {});
    div->SetInnerRML(text);
    return div;
}

}  // namespace

void CViewFullscreen::PlayAudio(int source, int ndiMode, bool restartThread)
{
    if (restartThread)
        m_audio.Start();
    const VevizerorSettings& settings = LiveSettings();
    if (!IsSourceIndex(settings, source))
        return;
    const SourceSettings& monitored = settings.Sources[source];
    // A non-empty ReceiveNameOverride takes the place of the source name when receiving.
    const std::string& name =
        monitored.ReceiveNameOverride.empty() ? monitored.SourceName : monitored.ReceiveNameOverride;
    m_audio.Monitor(source, name, ndiMode, RouteOf(monitored));
}

void CViewFullscreen::StopAudio()
{
    m_audio.Stop();
}

void CViewFullscreen::ApplyRoutes()
{
    const VevizerorSettings& settings = LiveSettings();
    for (int source : m_audio.MonitoredSources())
    {
        // Monitored indices that the live record no longer holds are skipped rather than routed.
        if (IsSourceIndex(settings, source))
            m_audio.SetRoute(source, RouteOf(settings.Sources[source]));
    }
}

void CViewFullscreen::OnSpeakerClick(Rml::Event& event)
{
    const int source = ClickedSource(event.GetCurrentElement());
    if (source < 0)
        return;
    // The shift state goes to the monitor together with the click. Playback starts only when the
    // monitor reports that this source should now play.
    if (m_audio.ApplySpeakerClick(source, IsShiftKeyDown()))
        PlayAudio(source, LiveSettings().NdiMode, false);
    // Runs even when nothing starts playing, since a click can also take a source out of
    // monitoring.
    ShowMonitoredSources();
}

void CViewFullscreen::ShowMonitoredSources()
{
    const std::vector<int> monitored = m_audio.MonitoredSources();
    const auto isMonitored = [&](Rml::Element* element) {
        const int source = element->GetAttribute<int>("data-source", -1);
        return std::find(monitored.begin(), monitored.end(), source) != monitored.end();
    };
    for (Rml::Element* speaker : ElementsOfClass(*Document, "btn-speaker"))
        speaker->SetClass("active", isMonitored(speaker));
    for (Rml::Element* mixer : ElementsOfClass(*Document, "btn-mixer"))
        mixer->SetClass("hidden", !isMonitored(mixer));
}

int CViewFullscreen::OpenAudioDialog(Rml::Event& event, const std::string& dialogId)
{
    Rml::Element* button = event.GetCurrentElement();
    const int source = ClickedSource(button);
    if (source < 0)
        return -1;
    Rml::Element* dialog = GetElementById(dialogId);
    // Both the modal container and the dialog must lose "hidden" for the dialog to show.
    GetElementById("modal")->SetClass("hidden", false);
    dialog->SetClass("hidden", false);
    // The button stays active until OnAudioModalHidden clears it.
    button->SetClass("active", true);
    AppInstance->GetRocket()->RefreshHover();
    // The dialog keeps the cell's index. Clicks inside it recover the index with ClickedSource on
    // the dialog itself.
    dialog->SetAttribute("data-source", source);
    return source;
}

void CViewFullscreen::ShowMixingMatrix(Rml::Event& event)
{
    const int source = OpenAudioDialog(event, "modal-mixing-matrix");
    if (source < 0)
        return;
    const SourceSettings& settings = LiveSettings().Sources[source];
    FillMixingMatrix(settings);
    PlaceAudioDialogAt(*this, *event.GetCurrentElement(), MixerWidthDp(settings.AudioChannelCount),
                       "modal-mixing-matrix", "modal-mixing-sizer", "modal-mixing-arrow");
}

void CViewFullscreen::FillMixingMatrix(const SourceSettings& source)
{
    Rml::Element* matrix = GetElementById("mixing-matrix");
    matrix->SetInnerRML("");
    Rml::ElementPtr headers = MakeElement(*Document, "div", {"row-headers"});
    // The header column labels the rows: a blank corner, then L for row 0 and R for row 1.
    for (const char* text : {" ", "L", "R"})
        headers->AppendChild(TextDiv(*Document, text));
    matrix->AppendChild(std::move(headers));
    // At most kMaxMixerColumns channels get a column, however many channels the source reports.
    const int columns = std::min<int>(source.AudioChannelCount, kMaxMixerColumns);
    for (int channel = 0; channel < columns; ++channel)
    {
        Rml::ElementPtr column = MakeElement(*Document, "div", {"col"});
        column->AppendChild(TextDiv(*Document, std::to_string(channel + 1)));
        // Channel 2 is labelled "3" and is tested against bit 4 of each mask.
        const uint32_t bit = 1u << channel;
        for (int row = 0; row < 2; ++row)
        {
            Rml::ElementPtr cell = MakeElement(*Document, "div", {"cell"});
            cell->SetAttribute("data-row", row);
            cell->SetAttribute("data-channel", channel);
            cell->SetClass("active", ((row == 0 ? source.AudioMixLeft : source.AudioMixRight) & bit) != 0);
            column->AppendChild(std::move(cell));
        }
        matrix->AppendChild(std::move(column));
    }
}

void CViewFullscreen::OnMixingMatrixClick(Rml::Event& event)
{
    // The click handler sits on the whole matrix, so the target is checked. Clicks on labels and
    // headers are ignored.
    Rml::Element* cell = event.GetTargetElement();
    if (!cell || !cell->IsClassSet("cell"))
        return;
    const int source = ClickedSource(GetElementById("modal-mixing-matrix"));
    const int row = cell->GetAttribute<int>("data-row", -1);
    const int channel = cell->GetAttribute<int>("data-channel", -1);
    if (source < 0 || (row != 0 && row != 1) || channel < 0)
        return;
    SourceSettings& settings = LiveSettings().Sources[source];
    // The live record is edited in place, without going through ApplyDialogSettings.
    uint32_t& mask = row == 0 ? settings.AudioMixLeft : settings.AudioMixRight;
    uint32_t& otherMask = row == 0 ? settings.AudioMixRight : settings.AudioMixLeft;
    const uint32_t bit = 1u << (channel % kMaxMixerColumns);
    const bool active = cell->IsClassSet("active");
    if (active)
        mask &= ~bit;
    else
    {
        // A channel goes to one side at most.
        mask |= bit;
        otherMask &= ~bit;
        if (Rml::Element* column = cell->GetParentNode())
        {
            // A column's children are the channel label, then the L cell, then the R cell. For row
            // 0 this picks child 2 (R), and for row 1 child 1 (L).
            if (Rml::Element* other = column->GetChild(2 - row))
                other->SetClass("active", false);
        }
    }
    cell->SetClass("active", !active);
    // The monitor gets the new route at once, so the change is heard while the dialog is still
    // open.
    m_audio.SetRoute(source, RouteOf(settings));
}

void CViewFullscreen::ShowAudioSwap(Rml::Event& event)
{
    const int source = OpenAudioDialog(event, "modal-audio-swap");
    if (source < 0)
        return;
    FillAudioSwapSources(LiveSettings().Sources[source].CustomAudioSourceName);
    PlaceAudioDialogAt(*this, *event.GetCurrentElement(), kAudioSwapWidthDp, "modal-audio-swap",
                       "modal-audio-swap-sizer", "modal-audio-swap-arrow");
}

void CViewFullscreen::FillAudioSwapSources(const std::string& selected)
{
    Rml::ElementFormControlSelect* select = Select(*this, "audio-swap-source");
    if (!select)
        return;
    const std::vector<std::string> names = CopyNetworkSourceNames(*CNdiFinder::Instance(), "");
    // The select reports the changes made here as well: they are not the user's choice.
    m_fillingAudioSwap = true;
    select->RemoveAll();
    // The first entry, "-", has an empty value, so a source without a custom audio name shows it
    // selected.
    select->Add("-", "");
    for (const std::string& name : names)
        select->Add(EscapeRml(name), name);
    select->SetValue(selected);
    m_fillingAudioSwap = false;
}

void CViewFullscreen::OnAudioSwapChange(Rml::Event& /*event*/)
{
    Rml::ElementFormControlSelect* select = Select(*this, "audio-swap-source");
    const int source = ClickedSource(GetElementById("modal-audio-swap"));
    // Changes made while filling the list, and changes with no cell behind the dialog, are not
    // applied.
    if (m_fillingAudioSwap || !select || source < 0)
        return;
    const std::string value = select->GetValue();
    const VevizerorSettings& live = LiveSettings();
    // Picking the value already stored does nothing, which avoids a needless store and route
    // refresh.
    if (value == live.Sources[source].CustomAudioSourceName)
        return;
    // Edits a copy and applies it, so the setting is stored through the same path as the settings
    // dialog.
    VevizerorSettings edited = live;
    edited.Sources[source].CustomAudioSourceName = value;
    ApplyDialogSettings(edited);
}

void CViewFullscreen::OnAudioModalHidden(Rml::Event& /*event*/)
{
    // Clears every mixer and swap button, not only the one that opened the dialog.
    for (const char* className : {"btn-mixer", "btn-audio-swap"})
    {
        for (Rml::Element* button : ElementsOfClass(*Document, className))
            button->SetClass("active", false);
    }
}

}  // namespace multiviewer
