#pragma once

#include "Messages.h"

#include <Rml/EventListener.h>
#include <Rml/Types.h>

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Rml
{
class Context;
class Element;
class Event;
}  // namespace Rml

namespace multiviewer
{

class CRocketRenderInterface;

// A font the GUI loads at start, read through the virtual file system.
struct FontFaceEntry
{
    std::string path;
    bool fallback = false;
};

// The GUI context "RocketGUI" in which every view's document lives. The first one of the
// process sets up the GUI library (system and file interfaces, fonts, custom elements). It
// turns the program's input and window messages into GUI input; subscribe it before anything
// else so that it sees every message first.
class CRocket
{
public:
    using EventCallback = void (*)(void* userData, Rml::Event& event);

    // With a null render interface it makes and owns the shader render interface.
    CRocket(SDL_Window* window, const std::vector<FontFaceEntry>& fonts, CRocketRenderInterface* renderInterface);
    virtual ~CRocket();
    CRocket(const CRocket&) = delete;
    CRocket& operator=(const CRocket&) = delete;

    // Updates and renders the context; the result of the render.
    virtual bool UpdateAndRender();
    // Updates the context; true when a frame drawn now would differ from the last one Render
    // drew: a document changed, or a texture did (a video frame included). A program that
    // draws nothing else need not clear, draw or swap otherwise.
    bool UpdateAndCheckChanged();
    // Renders the context, remembering what the textures showed.
    bool Render();
    Rml::Context* GetContext() const { return m_context; }
    CRocketRenderInterface* GetRenderInterface() const { return m_renderInterface; }

    // Works out hover afresh after documents changed under a pointer that did not move.
    bool RefreshHover();
    // Moves the GUI's pointer when the position differs from the last one; (-1, -1) parks it
    // outside every element.
    void ProcessMouseMove(int x, int y);
    void ProcessMouseButton(int buttonIndex, bool down);
    void Resize(int width, int height);
    // Calls the listener for "mousedown" (or "click") on the element with the id under root.
    void AddEventListener(Rml::Element* root, const std::string& id, Rml::EventListener* listener, bool mouseDown);
    void AddEventCallback(Rml::Element* root, const std::string& id, void* userData, EventCallback callback,
                          bool mouseDown);

    // The GUI's pixel ratio for a drawable size: 1 at 1920 x 1080.
    static float PixelRatio(int width, int height);

    class CEventListener : public Rml::EventListener
    {
    public:
        CEventListener(void* userData, EventCallback callback) : m_userData(userData), m_callback(callback) {}
        void ProcessEvent(Rml::Event& event) override { m_callback(m_userData, event); }

    private:
        void* m_userData;
        EventCallback m_callback;
    };

private:
    static void OnMouseMove(void* self, const MessageHeader* message);
    static void OnMouseButton(void* self, const MessageHeader* message);
    static void OnPenMove(void* self, const MessageHeader* message);
    static void OnPenButton(void* self, const MessageHeader* message);
    static void OnKey(void* self, const MessageHeader* message);
    static void OnTextInput(void* self, const MessageHeader* message);
    static void OnDrawableSize(void* self, const MessageHeader* message);
    void MovePenPointer(const PenMessage& pen);

    Rml::Context* m_context = nullptr;
    std::unique_ptr<CRocketRenderInterface> m_ownedRenderInterface;
    CRocketRenderInterface* m_renderInterface = nullptr;
    std::vector<std::unique_ptr<CEventListener>> m_listeners;
    int m_drawableWidth = 0;
    int m_drawableHeight = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    // What the textures showed at the last Render; a new size forces a frame.
    uint64_t m_drawnContentVersion = 0;
    bool m_redrawNeeded = true;
};

}  // namespace multiviewer
