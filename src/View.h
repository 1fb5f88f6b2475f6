#pragma once

#include <Rml/Element.h>
#include <Rml/EventListener.h>
#include <Rml/ObserverPtr.h>
#include <Rml/Types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Rml
{
class ElementDocument;
class Event;
}  // namespace Rml

namespace multiviewer
{

struct VevizerorSettings;

// A screen of the program: one document of the GUI context, loaded from an asset file, shown,
// hidden and updated by the application object. Used on the GUI thread only.
//
// Documents follow three conventions that every view gets from this base:
// - a document whose body has class "below-titlebar" lays its content out below the title bar;
// - an element of class "template" stands "data-repeat" times in its parent once loaded;
// - a click on an element of class "dismiss-modal" closes the open elements of class "modal" in
//   the nearest container with id "modal" or "modal2" (a "hide" listener that stops the event
//   keeps its dialog, and the container, open).
class CView
{
public:
    // An event listener that lives as long as it is attached to something: it counts its
    // attachments and deletes itself when detached from the last one. Create every listener of
    // a view or dialog with Create and hand it to Rml::Element::AddEventListener.
    class CEventListener : public Rml::EventListener, public Rml::EnableObserverPtr<Rml::EventListener>
    {
    public:
        using Callback = std::function<void(Rml::Event&)>;

        // Releases a pinned listener's own attachment.
        struct Unpin
        {
            void operator()(CEventListener* listener) const { listener->OnDetach(nullptr); }
        };
        // A listener held by its owner as well as by the elements it is attached to: it outlives
        // elements that are rebuilt and goes when both the owner and the last element let go.
        using Pinned = std::unique_ptr<CEventListener, Unpin>;

        static CEventListener* Create(const Callback& callback);
        static Pinned CreatePinned(const Callback& callback);

        void ProcessEvent(Rml::Event& event) override;
        void OnAttach(Rml::Element* element) override;
        void OnDetach(Rml::Element* element) override;

        int32_t GetReferenceCount() const { return ReferenceCount; }

    private:
        explicit CEventListener(const Callback& callback) : m_callback(callback) {}
        ~CEventListener() override = default;

        Callback m_callback;
        int32_t ReferenceCount = 0;
    };

    // Loads the document from the asset file system into the application's GUI context and
    // expands its templates; throws std::runtime_error when it cannot be loaded, since the
    // program cannot show the screen.
    explicit CView(const std::string& path);
    // Unloads the document.
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Per source of a summarised multiview: whether its recording indicator is lit and blinks.
    // Only the full-screen view shows one.
    virtual void SetRecordingIndicator(bool on, bool blink, int sourceIndex);
    // Joins the application's shown views, then shows the document and gives it the focus.
    virtual void Show();
    // Hides the document, then leaves the shown views.
    virtual void Hide();
    // Once a GUI turn while shown: advances the recordings.
    virtual void Update();

    Rml::ElementDocument* GetDocument() const { return Document; }
    // Bit 0: the dialog container "modal" is open; bit 1: "modal2" is.
    unsigned OpenDialogContainers() const;
    // The document's element with that id, or null.
    Rml::Element* GetElementById(const std::string& id) const;

    // A fragment of RML read from an asset file, as the children of a new "div" of this view's
    // document; the caller inserts it. Throws std::runtime_error when the file cannot be read:
    // the program cannot build the dialog it belongs to.
    Rml::ElementPtr CreateElementFromRmlFile(const std::string& path) const;

    // Summarises the synchronized recording of a multiview's selected sources and sets every
    // source's recording indicator.
    void SummarizeSynchronizedRecording(const VevizerorSettings& settings, bool& anyRecording,
                                        bool& allRecordingOrIdle, bool& anyIdle, bool& anyStarting,
                                        bool& anyStopping, bool& anySelected, int& recordingCount);

    // Uploads the oldest waiting preview picture of a slot's CPU compositor into the slot's
    // texture ("video://" and the slot number); one a turn, so the texture follows frame by frame.
    static void UpdateVevizerorTexture(int slot);

protected:
    // Click anywhere in the document: closes the dialogs a "dismiss-modal" element belongs to.
    void OnDismissModalClick(Rml::Event& event);

    Rml::ElementDocument* Document = nullptr;

private:
    // "modal" and "modal2", null where the document has none.
    std::array<Rml::Element*, 2> m_dialogContainers{};
    // Kept between clicks so that a click allocates no list.
    Rml::ElementList m_dismissScratch;
};

// Places an element at a position and size in pixels.
void SetElementRect(Rml::Element* element, const Rml::Vector2i& position, const Rml::Vector2i& size);
void SetElementPosition(Rml::Element* element, const Rml::Vector2i& position);

// Text made safe to put into an element as inner RML.
std::string EscapeRml(const std::string& text);

}  // namespace multiviewer
