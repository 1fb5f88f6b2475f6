/*
 * Shows one multiview slot full screen, with a box per layout cell holding that cell's recording
 * and audio controls over the live picture. Show builds the cells from the slot's live settings,
 * subscribes to window-size messages and starts the audio monitor. Hide undoes each of these
 * steps. Update, run every frame, polls single-source recordings and the mouse idle time.
 * Recording callbacks drive the synchronized-recording buttons. The settings and recording dialogs
 * edit the same live record through the dialog host adapter.
 */
#include "ViewFullscreen.h"

#include <Rml/Context.h>
#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <Rml/Input.h>
#include <easylogging++.h>

#include <cmath>
#include <stdexcept>

#include "App.h"
#include "DialogElements.h"
#include "FullscreenPictureArea.h"
#include "MessageDispatcher.h"
#include "Messages.h"
#include "MultiTransmitter.h"
#include "RecordingTimeText.h"
#include "Rocket.h"
#include "SourceNames.h"
#include "VevizerorLayout.h"
#include "VevizerorSettings.h"
#include "ViewMessagebox.h"

namespace multiviewer
{
namespace
{

// Seconds without mouse movement before the button container gets its fade-out class.
constexpr double kFadeOutSeconds = 5.0;

void SetHidden(Rml::Element* element, bool hidden)
{
    if (element)
        element->SetClass("hidden", hidden);
}

void SetBlink(Rml::Element* element, bool blink)
{
    if (element)
        element->SetClass("btn-blink", blink);
}

bool IsRealSource(const SourceSettings& source)
{
    // An empty name or a clock source gets a bare cell box with no controls.
    return !source.SourceName.empty() && !IsClockSource(source.SourceName);
}

Rml::ElementPtr MakeCellControl(Rml::ElementDocument& document, const std::string& tag, const std::string& image,
                                std::initializer_list<std::string> classes, int index)
{
    // The "data-source" attribute ties each control to its cell's index. CellElement and
    // ClickedSource later find the cell again through it.
    Rml::ElementPtr control = MakeElement(document, tag, classes);
    if (!image.empty())
        control->SetAttribute("src", image);
    control->SetAttribute("data-source", index);
    return control;
}

// Rounds a client size to whole pixels as the cells are laid out.
int WholePixels(float size)
{
    // Adding 0.5 before truncation rounds non-negative sizes to the nearest pixel: 1919.6 becomes
    // 1920 and 1919.4 becomes 1919.
    return static_cast<int>(size + 0.5f);
}

}  // namespace

CViewFullscreen::CViewFullscreen(std::function<double()> seconds, MonitorOutputFactory outputs,
                                 CAudioMonitor::ReceiverFactory receivers)
    : CView("gui/view/fullscreen.rml"),
      m_seconds(std::move(seconds)),
      m_audio(std::move(outputs), std::move(receivers)),
      m_recordListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnRecordClick(event); })),
      m_stopListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnStopClick(event); })),
      m_speakerListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnSpeakerClick(event); })),
      m_mixerListener(CEventListener::CreatePinned([this](Rml::Event& event) { ShowMixingMatrix(event); })),
      m_audioSwapListener(CEventListener::CreatePinned([this](Rml::Event& event) { ShowAudioSwap(event); }))
{
    // Looks up an element and throws when the document lacks it. A document missing an id fails at
    // construction rather than through a null dereference later.
    const auto element = [this](const char* id) {
        Rml::Element* found = GetElementById(id);
        if (!found)
            throw std::runtime_error(std::string("The full-screen view's document has no element \"") + id + "\"");
        return found;
    };
    const auto listen = [&](const char* id, Rml::EventId event, void (CViewFullscreen::*handler)(Rml::Event&)) {
        element(id)->AddEventListener(event, MakeListener(this, handler));
    };
    // These ids are only checked here. Later code calls GetElementById on them and dereferences
    // the result without a null test.
    for (const char* id : {"img-fullscreen", "container", "button-container", "synchronized-record-timer",
                           "synchronized-record-status", "modal"})
        element(id);

    // The dialogs need m_dialogHosts, which is built before this body runs, so they can only be
    // created here.
    m_settingsDialog = std::make_unique<CModalEditVevizerorer>(this, m_dialogHosts.Settings());
    m_settingsDialog->RegisterOpenButtons({element("btn-menu")});
    m_recordingDialog = std::make_unique<CModalSynchronizedRecording>(this, m_dialogHosts.Recording());
    m_recordingDialog->RegisterButtons({element("btn-synchronized-record")}, {element("btn-synchronized-record-stop")});

    Document->AddEventListener(Rml::EventId::Keydown, MakeListener(this, &CViewFullscreen::OnKeyDown));
    Document->AddEventListener(Rml::EventId::Mousemove, MakeListener(this, &CViewFullscreen::OnMouseMove));
    element("btn-exit")->AddEventListener(Rml::EventId::Click,
                                          CEventListener::Create([](Rml::Event&) { AppInstance->ShowOverview(); }));
    listen("mixing-matrix", Rml::EventId::Click, &CViewFullscreen::OnMixingMatrixClick);
    listen("modal-mixing-matrix", Rml::EventId::Hide, &CViewFullscreen::OnAudioModalHidden);
    listen("modal-audio-swap", Rml::EventId::Hide, &CViewFullscreen::OnAudioModalHidden);
    listen("audio-swap-source", Rml::EventId::Change, &CViewFullscreen::OnAudioSwapChange);
    // Checked up front because IsDialogOpen dereferences both of these on every frame.
    element("modal-edit-multiviewer");
    element("modal-synchronized-recording");
}

CViewFullscreen::~CViewFullscreen()
{
    // Stops the monitor's thread before the members are torn down.
    StopAudio();
    // Unsubscribes only when Show left a subscription that no Hide removed.
    if (m_subscribed)
        CMessageDispatcher::Global().Unsubscribe(DrawableSize, this, &CViewFullscreen::OnWindowSizeChanged);
}

void CViewFullscreen::ShowVevizeror(int slot)
{
    m_slot = slot;
    GetElementById("img-fullscreen")->SetAttribute("src", "video://" + std::to_string(slot));
    AppInstance->SetPendingView(this);
}

VevizerorSettings& CViewFullscreen::LiveSettings() const
{
    return AppInstance->GetVevizerorSettings(m_slot);
}

void CViewFullscreen::Show()
{
    CView::Show();
    // A second Show without a Hide finds the subscription in place.
    CMessageDispatcher::Global().Subscribe(DrawableSize, this, &CViewFullscreen::OnWindowSizeChanged);
    m_subscribed = true;
    // The transmitter may not exist for this slot. The preview is then simply left alone.
    if (CMultiTransmitter* transmitter = AppInstance->GetTransmitter(m_slot))
        transmitter->SetPreviewEnabled(true);

    const VevizerorSettings& settings = LiveSettings();
    BuildCells(settings);
    SetRecordButtonsFromState(settings);
    TogglSynchronizedRecordingButtons();

    // Index of the first source whose name equals the slot's AudioSource. It stays -1 when
    // AudioSource is empty or no source matches.
    int first = -1;
    for (size_t i = 0; i < settings.Sources.size() && first < 0 && !settings.AudioSource.empty(); ++i)
    {
        if (settings.Sources[i].SourceName == settings.AudioSource)
            first = static_cast<int>(i);
    }
    // Always restarts the monitor's thread; the source is monitored only when PlayAudio's index
    // check accepts it.
    PlayAudio(first, settings.NdiMode, true);

    // The dialogs' container dismisses what an earlier visit left open.
    GetElementById("modal")->DispatchEvent(Rml::EventId::Click, Rml::Dictionary());
}

void CViewFullscreen::Hide()
{
    CView::Hide();
    CMessageDispatcher::Global().Unsubscribe(DrawableSize, this, &CViewFullscreen::OnWindowSizeChanged);
    m_subscribed = false;
    if (CMultiTransmitter* transmitter = AppInstance->GetTransmitter(m_slot))
        transmitter->SetPreviewEnabled(false);
    StopAudio();
}

Rectangle CViewFullscreen::PlacePicture(int width, int height)
{
    // The title bar's bottom is rounded up, so 31.2 becomes 32 and the picture never overlaps the
    // bar.
    const Rectangle area = FullscreenPictureArea(width, height, static_cast<int>(std::ceil(AppInstance->GetTitlebarBottom())));
    // The cells' controls lie over the picture, so their boxes share its place.
    for (const char* id : {"img-fullscreen", "button-container"})
        SetElementRect(GetElementById(id), {area.x1, area.y1}, {area.x2 - area.x1, area.y2 - area.y1});
    return area;
}

void CViewFullscreen::BuildCells(const VevizerorSettings& settings)
{
    Rml::Element* container = GetElementById("container");
    // Clearing the container drops the previous visit's cells and their controls before new ones
    // are built.
    container->SetInnerRML("");
    // The client size is rounded to whole pixels before the picture is placed, so the tiles come
    // out in whole pixels.
    const Rectangle picture =
        PlacePicture(WholePixels(Document->GetClientWidth()), WholePixels(Document->GetClientHeight()));
    // Tiles are laid out in the picture's own coordinates, matching the container that lies over
    // the picture.
    const VevizerorLayout layout(picture.x2 - picture.x1, picture.y2 - picture.y1, settings.Layout);
    const std::vector<Rectangle>& tiles = layout.GetTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        const Rectangle& tile = tiles[i];
        Rml::ElementPtr cell = MakeElement(*Document, "div", {"p-absolute", "rect"});
        SetElementRect(cell.get(), {tile.x1, tile.y1}, {tile.x2 - tile.x1, tile.y2 - tile.y1});
        // Tiles beyond the source list, and cells without a real source, still get an empty box.
        // That keeps box order equal to tile order, which OnWindowSizeChanged relies on.
        if (i < settings.Sources.size() && IsRealSource(settings.Sources[i]))
            AddCellControls(*cell, settings.Sources[i], settings.AudioSource, static_cast<int>(i));
        container->AppendChild(std::move(cell));
    }
}

void CViewFullscreen::AddCellControls(Rml::Element& cell, const SourceSettings& source,
                                      const std::string& audioSource, int index)
{
    const bool isAudioSource = source.SourceName == audioSource;
    // Each control in a cell shares one pinned listener per kind. The handler tells cells apart by
    // "data-source", not by the listener.
    const auto add = [&](const std::string& tag, const std::string& image, std::initializer_list<std::string> classes,
                         const CEventListener::Pinned* listener) {
        Rml::ElementPtr control = MakeCellControl(*Document, tag, image, classes, index);
        if (listener)
            control->AddEventListener(Rml::EventId::Click, listener->get());
        // AppendChild returns the element now owned by the cell, so callers can adjust it after
        // the move.
        return cell.AppendChild(std::move(control));
    };
    add("img", "/gui/img/record.svg", {"btn-record"}, &m_recordListener);
    add("img", "/gui/img/stop.svg", {"btn-stop"}, &m_stopListener);
    add("span", "", {"timer-record"}, nullptr)->SetInnerRML("00:00:00");
    // The speaker starts active and the mixer shown only on the cell playing the slot's
    // AudioSource.
    add("img", "/gui/img/speakerbox.svg", {"btn-speaker"}, &m_speakerListener)->SetClass("active", isAudioSource);
    add("img", "/gui/img/mixer.svg", {"btn-mixer"}, &m_mixerListener)->SetClass("hidden", !isAudioSource);
    // The audio swap stays hidden: nothing in the view offers it.
    add("img", "/gui/img/swap.svg", {"btn-audio-swap", "hidden"}, &m_audioSwapListener);
    add("img", "/gui/img/record.svg", {"recording-indicator"}, nullptr);
}

void CViewFullscreen::SetRecordButtonsFromState(const VevizerorSettings& settings)
{
    for (size_t i = 0; i < settings.Sources.size(); ++i)
    {
        const SourceSettings& source = settings.Sources[i];
        const RecordingState state = source.Recording->State;
        // Sources selected for synchronized recording never show a per-cell stop button; their
        // state is shown by the synchronized controls.
        const bool stopShown = !source.SelectedForSynchronizedRecording &&
                               (state == RecordingState::Recording || state == RecordingState::Stopping);
        // Blinking marks the transitional states, StartRequested and Stopping.
        const bool blink = state == RecordingState::StartRequested || state == RecordingState::Stopping;
        SetRecordButtons(stopShown, blink, static_cast<int>(i));
    }
}

void CViewFullscreen::Update()
{
    CView::Update();
    UpdateVevizerorTexture(m_slot);
    m_settingsDialog->Update();
    m_recordingDialog->Update();
    // Fade-out runs before recording tracking, and both run after the dialogs have updated.
    FadeOutWhenIdle();
    TrackSingleRecordings(LiveSettings());
}

void CViewFullscreen::FadeOutWhenIdle()
{
    // m_lastMouseMove of 0 means no fade is pending. Each mouse movement therefore triggers at
    // most one fade.
    if (IsDialogOpen() || m_lastMouseMove == 0)
        return;
    // With a move at t=10 s, the fade class is set at the first frame after t=15 s.
    if (m_seconds() - m_lastMouseMove > kFadeOutSeconds)
    {
        GetElementById("button-container")->SetClass("timed-fadeout", true);
        m_lastMouseMove = 0;
    }
}

bool CViewFullscreen::IsDialogOpen() const
{
    // A hidden modal container means no dialog counts as open, whatever its children's classes
    // say. The audio dialogs are not counted either.
    if (GetElementById("modal")->IsClassSet("hidden"))
        return false;
    for (const char* id : {"modal-edit-multiviewer", "modal-synchronized-recording"})
    {
        if (!GetElementById(id)->IsClassSet("hidden"))
            return true;
    }
    return false;
}

void CViewFullscreen::TrackSingleRecordings(VevizerorSettings& settings)
{
    for (size_t j = 0; j < settings.Sources.size(); ++j)
    {
        SourceSettings& source = settings.Sources[j];
        if (source.SelectedForSynchronizedRecording)
            continue;  // the recording handler tracks synchronized recordings
        SourceRecording& recording = *source.Recording;
        const int index = static_cast<int>(j);
        const RecordingState state = recording.State;
        // Buttons change only when the state differs from the last one acted on. Recording also
        // updates the timer on every frame below.
        if (state != recording.PreviousState)
        {
            switch (state)
            {
            case RecordingState::Idle:
                SetRecordButtons(false, false, index);
                // A recording back at Idle is reset only once no process remains.
                if (!recording.Process)
                    recording.Reset();
                break;
            case RecordingState::StartRequested:
                SetRecordButtons(false, true, index);
                break;
            case RecordingState::Recording:
                SetRecordButtons(true, false, index);
                break;
            case RecordingState::Stopping:
                SetRecordButtons(true, true, index);
                break;
            // Launched and Ready leave the buttons as they were.
            case RecordingState::Launched:
            case RecordingState::Ready:
                break;
            }
            recording.PreviousState = state;
        }
        if (state == RecordingState::Recording)
            SetRecordingTimer(recording.SecondsRecorded, index);
    }
}

Rml::Element* CViewFullscreen::CellElement(const std::string& className, int source) const
{
    // Does a linear scan over every element of the class. When two elements share a source index,
    // the first one in document order wins.
    for (Rml::Element* element : ElementsOfClass(*Document, className))
    {
        if (element->GetAttribute<int>("data-source", -1) == source)
            return element;
    }
    return nullptr;
}

void CViewFullscreen::SetRecordButtons(bool stopShown, bool blink, int source)
{
    const VevizerorSettings& settings = LiveSettings();
    // Per-cell recording needs a recording directory and the slot not being in synchronized mode.
    // Otherwise the record button and timer stay hidden.
    const bool singleRecording = !settings.RecordingDirectory.empty() && !settings.SynchronizedRecording;
    Rml::Element* record = CellElement("btn-record", source);
    SetHidden(record, stopShown || !singleRecording);
    SetBlink(record, blink);
    Rml::Element* stop = CellElement("btn-stop", source);
    SetHidden(stop, !stopShown);
    SetBlink(stop, blink);
    if (Rml::Element* timer = CellElement("timer-record", source))
    {
        // The cell's timer reads "Rec" until TrackSingleRecordings writes elapsed time into it
        // while recording.
        timer->SetInnerRML("Rec");
        timer->SetClass("hidden", !singleRecording);
        // While the source records the timer is its recording sign, which outlasts the fade-out.
        timer->SetClass("recording", stopShown);
    }
    // The buttons may appear or vanish under the pointer, so hover state is recomputed.
    AppInstance->GetRocket()->RefreshHover();
}

void CViewFullscreen::SetRecordingTimer(double seconds, int source)
{
    // Source -1 selects the slot-wide synchronized timer instead of a cell's timer.
    Rml::Element* timer = source == -1 ? GetElementById("synchronized-record-timer") : CellElement("timer-record", source);
    if (timer)
        timer->SetInnerRML(RecordingTimeText(seconds));
}

void CViewFullscreen::SetRecordingIndicator(bool on, bool blink, int source)
{
    const VevizerorSettings& settings = LiveSettings();
    Rml::Element* indicator = CellElement("recording-indicator", source);
    // Shown only in synchronized mode with a recording directory set and the recording on.
    SetHidden(indicator, !(on && !settings.RecordingDirectory.empty() && settings.SynchronizedRecording));
    SetBlink(indicator, blink);
    AppInstance->GetRocket()->RefreshHover();
}

void CViewFullscreen::TogglSynchronizedRecordingButtons()
{
    const VevizerorSettings& settings = LiveSettings();
    bool anyRecording = false, allRecordingOrIdle = false, anyIdle = false, anyStarting = false, anyStopping = false,
         anySelected = false;
    int recordingCount = 0;
    SummarizeSynchronizedRecording(settings, anyRecording, allRecordingOrIdle, anyIdle, anyStarting, anyStopping,
                                   anySelected, recordingCount);
    LOG(DEBUG) << "Toggle " << allRecordingOrIdle << " " << anyIdle << " " << anyStarting << " " << anyStopping;
    // The stop side shows only when at least one source is both selected and recording.
    const bool active = (allRecordingOrIdle || anyStopping) && anyRecording && anySelected;
    const bool blink = (anyStarting || anyStopping) && anySelected;
    const bool synchronized = settings.SynchronizedRecording;

    Rml::Element* record = GetElementById("btn-synchronized-record");
    // Record shows in synchronized mode with a directory set while the stop side is not active.
    SetHidden(record, !(!active && !settings.RecordingDirectory.empty() && synchronized));
    SetBlink(record, blink);
    Rml::Element* stop = GetElementById("btn-synchronized-record-stop");
    SetHidden(stop, !(active && synchronized));
    SetBlink(stop, blink);
    Rml::Element* timer = GetElementById("synchronized-record-timer");
    SetHidden(timer, !(active && synchronized));
    // The timer is marked as an error while any source reports idle.
    timer->SetClass("error", anyIdle);
    Rml::Element* status = GetElementById("synchronized-record-status");
    SetHidden(status, !(active && synchronized));
    // The status count drives the plural: 1 gives "Recording 1 source" and 2 gives "Recording 2
    // sources".
    status->SetInnerRML("Recording " + std::to_string(recordingCount) + " source" + (recordingCount >= 2 ? "s" : ""));
    AppInstance->GetRocket()->RefreshHover();
}

void CViewFullscreen::OnRecordingTime(int vevizerorIndex, double seconds)
{
    // Timing from other slots is ignored; only the slot on screen updates the synchronized timer.
    if (vevizerorIndex == m_slot)
        SetRecordingTimer(seconds, -1);
}

void CViewFullscreen::OnRecordingStateChanged(int vevizerorIndex, int /*sourceIndex*/, int /*state*/)
{
    if (vevizerorIndex == m_slot)
        TogglSynchronizedRecordingButtons();
}

void CViewFullscreen::OnRecordingError(int /*vevizerorIndex*/, int /*sourceIndex*/, const std::string& message)
{
    // Errors are not filtered by slot, so a failure in any slot is reported here.
    TogglSynchronizedRecordingButtons();
    CViewMessagebox::Open("Error", message, {"ok"}, 0, [](int) {});
}

int CViewFullscreen::ClickedSource(Rml::Element* element) const
{
    const int source = element ? element->GetAttribute<int>("data-source", -1) : -1;
    // An element without "data-source" yields -1. So does an index that the live record no longer
    // holds.
    return IsSourceIndex(LiveSettings(), source) ? source : -1;
}

void CViewFullscreen::OnRecordClick(Rml::Event& event)
{
    const int source = ClickedSource(event.GetCurrentElement());
    if (source < 0)
        return;
    VevizerorSettings& settings = LiveSettings();
    CRecordingHandler* handler = CRecordingHandler::Instance();
    // The file name is built from the live settings before the recording starts for that source.
    const std::string fileName = handler->MakeRecordingFileName(settings, source, false);
    handler->StartRecording(settings.Sources[source], fileName, false);
}

void CViewFullscreen::OnStopClick(Rml::Event& event)
{
    const int source = ClickedSource(event.GetCurrentElement());
    if (source < 0)
        return;
    SourceRecording& recording = *LiveSettings().Sources[source].Recording;
    const RecordingState state = recording.State;
    // A stop is not requested again for a recording that is idle or already stopping.
    if (state == RecordingState::Idle || state == RecordingState::Stopping)
        return;
    CRecordingHandler::Instance()->StopRecording(recording, true);
}

void CViewFullscreen::OnKeyDown(Rml::Event& event)
{
    if (event.GetParameter<int>("key_identifier", 0) == Rml::Input::KI_ESCAPE)
        AppInstance->ShowOverview();
}

void CViewFullscreen::OnMouseMove(Rml::Event& /*event*/)
{
    // Any mouse movement brings the controls back and restarts the idle clock.
    GetElementById("button-container")->SetClass("timed-fadeout", false);
    m_lastMouseMove = m_seconds();
}

void CViewFullscreen::OnWindowSizeChanged(void* self, const MessageHeader* message)
{
    // The dispatcher passes the view as an untyped pointer, the one registered in Show.
    auto* view = static_cast<CViewFullscreen*>(self);
    const auto* size = static_cast<const DrawableSizeMessage*>(message);
    const Rectangle picture = view->PlacePicture(size->width, size->height);
    const VevizerorLayout layout(picture.x2 - picture.x1, picture.y2 - picture.y1, view->LiveSettings().Layout);
    const std::vector<Rectangle>& tiles = layout.GetTiles();
    Rml::Element* container = view->GetElementById("container");
    size_t cell = 0;
    // Existing boxes are only moved and resized, not rebuilt. Non-div children are skipped, and
    // extra boxes beyond the tile count keep their old place.
    for (int i = 0; i < container->GetNumChildren() && cell < tiles.size(); ++i)
    {
        Rml::Element* box = container->GetChild(i);
        if (box->GetTagName() != "div")
            continue;
        const Rectangle& tile = tiles[cell++];
        SetElementRect(box, {tile.x1, tile.y1}, {tile.x2 - tile.x1, tile.y2 - tile.y1});
    }
}

void CViewFullscreen::ApplyDialogSettings(const VevizerorSettings& settings)
{
    // The settings are stored first, then read back through LiveSettings. Buttons and routes
    // therefore follow the stored copy, not the argument.
    AppInstance->SetVevizeror(m_slot, settings);
    const VevizerorSettings& live = LiveSettings();
    SetHidden(GetElementById("btn-synchronized-record"),
              !(live.SynchronizedRecording && !live.RecordingDirectory.empty()));
    SetRecordButtonsFromState(live);
    // Reapplies routes so mixer changes from the settings dialog reach monitored audio at once.
    // Cells are not rebuilt here.
    ApplyRoutes();
}

void CViewFullscreen::PlaceDialog(Rml::Element* dialog, int /*slot*/)
{
    // The slot is ignored: the dialogs always open at the top right of the full-screen view.
    dialog->SetClass("top", true);
    dialog->SetClass("right", true);
}

float CViewFullscreen::DialogLeft() const
{
    return SettingsDialogLeft(*this);
}

}  // namespace multiviewer
