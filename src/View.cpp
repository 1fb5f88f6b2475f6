/*
 * Loads one GUI document as a screen, adjusts it for the title bar, finds its dialog containers
 * and listens on the whole document for clicks that dismiss dialogs. Listeners are reference
 * counted and delete themselves once nothing holds them. Show and Hide keep the application's list
 * of shown views in step with the document. UpdateVevizerorTexture moves one preview picture per
 * call from a slot's CPU compositor into the GUI's texture and reports the shown size back to that
 * compositor. Free helpers place elements in pixels and escape text.
 */
#include "View.h"

#include <Rml/Context.h>
#include <Rml/Core.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <easylogging++.h>

#include <stdexcept>

#include "App.h"
#include "MultiTransmitter.h"
#include "RecordingHandler.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "ViewDocumentRules.h"
#include "ViewRecordingSummary.h"
#include "ViewTitlebar.h"
#include "VirtualFileSystem.h"

namespace multiviewer
{

// The count starts at zero; each attachment raises it through OnAttach, so a listener never
// attached is never deleted.
CView::CEventListener* CView::CEventListener::Create(const Callback& callback)
{
    return new CEventListener(callback);
}

CView::CEventListener::Pinned CView::CEventListener::CreatePinned(const Callback& callback)
{
    // The extra attachment counts the owner as a holder. For example, with three cells attached
    // the count is 4; rebuilding the cells brings it back to 1, not 0, and Unpin's OnDetach then
    // takes it to 0.
    CEventListener* listener = Create(callback);
    listener->OnAttach(nullptr);
    return Pinned(listener);
}

void CView::CEventListener::ProcessEvent(Rml::Event& event)
{
    m_callback(event);
}

void CView::CEventListener::OnAttach(Rml::Element* /*element*/)
{
    ++ReferenceCount;
}

void CView::CEventListener::OnDetach(Rml::Element* /*element*/)
{
    // The listener deletes itself here, so nothing may touch it after its last detach.
    if (--ReferenceCount <= 0)
        delete this;
}

CView::CView(const std::string& path)
{
    Document = AppInstance->GetRocket()->GetContext()->LoadDocument(path);
    if (!Document)
        throw std::runtime_error("The screen document " + path + " could not be loaded");
    // Templates are expanded before the containers are looked up, so the lookups see the elements
    // as they will be shown.
    ExpandTemplates(Document);
    // The title bar lies over the top of every document; one that lays its content out from the
    // top starts it below the bar, which is as tall in pixels at any window size.
    if (Document->IsClassSet("below-titlebar"))
        Document->SetProperty("padding-top", std::to_string(TitlebarHeightPx(AppInstance->GetScale())) + "px");
    // The containers are looked up once, at load; an element given one of these ids later is not
    // seen.
    m_dialogContainers = {Document->GetElementById("modal"), Document->GetElementById("modal2")};
    // Clicks bubble up to this one listener on the document, which the document holds until it is
    // unloaded.
    Document->AddEventListener(Rml::EventId::Click,
                               CEventListener::Create([this](Rml::Event& event) { OnDismissModalClick(event); }));
}

CView::~CView()
{
    Document->GetContext()->UnloadDocument(Document);
}

// The base view shows no indicator.
void CView::SetRecordingIndicator(bool /*on*/, bool /*blink*/, int /*sourceIndex*/) {}

void CView::Show()
{
    AppInstance->AddShownView(this);
    Document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);
}

void CView::Hide()
{
    Document->Hide();
    AppInstance->RemoveShownView(this);
}

void CView::Update()
{
    CRecordingHandler::Instance()->Tick();
}

// Example: "modal" hidden and "modal2" open gives 2, both open gives 3; a missing container counts
// as closed.
unsigned CView::OpenDialogContainers() const
{
    unsigned open = 0;
    for (size_t i = 0; i < m_dialogContainers.size(); ++i)
    {
        if (m_dialogContainers[i] && !m_dialogContainers[i]->IsClassSet("hidden"))
            open |= 1u << i;
    }
    return open;
}

Rml::Element* CView::GetElementById(const std::string& id) const
{
    return Document->GetElementById(id);
}

Rml::ElementPtr CView::CreateElementFromRmlFile(const std::string& path) const
{
    std::unique_ptr<CVirtualFileSystem::CFile> file = CVirtualFileSystem::GetInstance()->Open(path);
    if (!file)
        throw std::runtime_error("The document fragment " + path + " could not be read");
    // The buffer is sized from the file, then cut to the bytes actually read, so a short read
    // leaves no trailing NULs.
    std::string rml(file->Size(), '\0');
    rml.resize(file->Read(rml.data(), rml.size()));
    Rml::ElementPtr element = Document->CreateElement("div");
    element->SetInnerRML(rml);
    return element;
}

void CView::SummarizeSynchronizedRecording(const VevizerorSettings& settings, bool& anyRecording,
                                           bool& allRecordingOrIdle, bool& anyIdle, bool& anyStarting,
                                           bool& anyStopping, bool& anySelected, int& recordingCount)
{
    // The lambda goes through the virtual SetRecordingIndicator, so a derived view sets each
    // source's indicator.
    const SynchronizedRecordingSummary summary = multiviewer::SummarizeSynchronizedRecording(
        settings, [this](bool on, bool blink, int sourceIndex) { SetRecordingIndicator(on, blink, sourceIndex); });
    anyRecording = summary.anyRecording;
    allRecordingOrIdle = summary.allRecordingOrIdle;
    anyIdle = summary.anyIdle;
    anyStarting = summary.anyStarting;
    anyStopping = summary.anyStopping;
    anySelected = summary.anySelected;
    recordingCount = summary.recordingCount;
}

void CView::UpdateVevizerorTexture(int slot)
{
    // A GPU compositor draws into a texture of its own in the slot's place.
    if (AppInstance->GetRenderDevice() == 1 || AppInstance->GetRenderDevice() == 2)
        return;
    // A slot whose Layout is 0 is skipped, as is one without a compositor.
    if (AppInstance->GetVevizerorSettings(slot).Layout == 0)
        return;
    CMultiTransmitter* transmitter = AppInstance->GetTransmitter(slot);
    if (!transmitter)
        return;
    bool empty = false;
    // TryPop takes at most one frame and sets empty when none waits.
    VideoFrame frame = transmitter->GetPreviewQueue().TryPop(empty);
    if (empty)
        return;
    // Until the document has drawn its "video://" image there is no texture to fill; the frame
    // is ours all the same.
    CRocketRenderInterface* renderInterface = AppInstance->GetRocket()->GetRenderInterface();
    renderInterface->UploadVideoFrame(slot, frame.Pixels.get(), frame.Width, frame.Height);
    FreeComposedFrame(frame);
    // The compositor makes its next pictures at the size they are shown at: a picture larger
    // than that would cost its upload and smaller levels, only to be filtered down again.
    const Rml::Vector2i shown = renderInterface->GetVideoShownSize(slot);
    transmitter->SetPreviewSize(shown.x, shown.y);
    transmitter->SetPreviewMemory(renderInterface->GetVideoUploadMemory(slot));
}

void CView::OnDismissModalClick(Rml::Event& event)
{
    // Nothing happens unless the target has class "dismiss-modal"; hover is refreshed because
    // dismissing can hide elements under the pointer.
    DismissModals(event.GetTargetElement(), m_dismissScratch);
    AppInstance->GetRocket()->RefreshHover();
}

void SetElementRect(Rml::Element* element, const Rml::Vector2i& position, const Rml::Vector2i& size)
{
    SetElementPosition(element, position);
    element->SetProperty("width", std::to_string(size.x) + "px");
    element->SetProperty("height", std::to_string(size.y) + "px");
}

void SetElementPosition(Rml::Element* element, const Rml::Vector2i& position)
{
    element->SetProperty("left", std::to_string(position.x) + "px");
    element->SetProperty("top", std::to_string(position.y) + "px");
}

std::string EscapeRml(const std::string& text)
{
    return Rml::EscapeRml(text);
}

}  // namespace multiviewer
