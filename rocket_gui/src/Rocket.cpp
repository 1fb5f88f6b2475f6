/*
 * Drives an RmlUi context the size of the window's drawable area, fed from the message bus. The
 * constructor subscribes static handlers with this as the user data, and the destructor
 * unsubscribes them all before tearing the context down. Mouse, pen, key and text messages become
 * context input, and DrawableSize resizes. UpdateAndCheckChanged reports whether a redraw is due,
 * from a resize, a newer render-interface content version or the context itself. Render records
 * what it drew.
 */
#include "Rocket.h"

#include "CustomElements.h"
#include "MessageDispatcher.h"
#include "RocketFileInterface.h"
#include "RocketKeys.h"
#include "RocketRenderInterfaceShader.h"
#include "RocketSystemInterface.h"

#include <Rml/Context.h>
#include <Rml/Core.h>
#include <SDL.h>

#include <algorithm>

namespace multiviewer
{

namespace
{

// The library's process-wide set-up, made once and kept for the life of the process.
void SetUpGuiLibrary(const std::vector<FontFaceEntry>& fonts)
{
    // A system interface is set only after the first set-up, so every later CRocket skips it.
    if (Rml::GetSystemInterface())
        return;
    // Statics, because the library keeps these pointers for the rest of the process.
    static CRocketSystemInterface systemInterface;
    static CRocketFileInterface fileInterface;
    Rml::SetSystemInterface(&systemInterface);
    Rml::SetFileInterface(&fileInterface);
    Rml::Initialise();
    for (const FontFaceEntry& font : fonts)
        Rml::LoadFontFace(font.path, font.fallback);
    static CCheckSwitchRadioInstancer controls;
    static CLabelInstancer labels;
}

}  // namespace

float CRocket::PixelRatio(int width, int height)
{
    // Traced: 1920x1080 gives 1, 3840x2160 gives 2, and 1920x1200 gives min(1.11, 1) = 1. The
    // smaller factor keeps a 1920x1080 layout inside the window.
    return std::min(static_cast<float>(height) / 1080.0f, static_cast<float>(width) / 1920.0f);
}

CRocket::CRocket(SDL_Window* window, const std::vector<FontFaceEntry>& fonts, CRocketRenderInterface* renderInterface)
{
    SDL_GL_GetDrawableSize(window, &m_drawableWidth, &m_drawableHeight);
    // A render interface passed in is not owned. Otherwise one is made here and kept in
    // m_ownedRenderInterface.
    if (renderInterface)
    {
        m_renderInterface = renderInterface;
    }
    else
    {
        m_ownedRenderInterface =
            std::make_unique<CRocketRenderInterfaceShader>(Rml::Vector2i{m_drawableWidth, m_drawableHeight});
        m_renderInterface = m_ownedRenderInterface.get();
    }
    SetUpGuiLibrary(fonts);
    // The same name is used to remove the context in the destructor.
    m_context = Rml::CreateContext("RocketGUI", {m_drawableWidth, m_drawableHeight}, m_renderInterface);
    m_context->SetDensityIndependentPixelRatio(PixelRatio(m_drawableWidth, m_drawableHeight));
    m_renderInterface->SetContext(m_context);

    CMessageDispatcher::Global().Subscribe(MouseMove, this, &CRocket::OnMouseMove);
    CMessageDispatcher::Global().Subscribe(MouseButton, this, &CRocket::OnMouseButton);
    CMessageDispatcher::Global().Subscribe(PenMove, this, &CRocket::OnPenMove);
    CMessageDispatcher::Global().Subscribe(PenButton, this, &CRocket::OnPenButton);
    CMessageDispatcher::Global().Subscribe(Key, this, &CRocket::OnKey);
    CMessageDispatcher::Global().Subscribe(TextInput, this, &CRocket::OnTextInput);
    CMessageDispatcher::Global().Subscribe(DrawableSize, this, &CRocket::OnDrawableSize);
}

CRocket::~CRocket()
{
    // A message published after the context is gone must not reach it.
    CMessageDispatcher::Global().UnsubscribeAll(this);
    // Documents are unloaded before the context is removed.
    m_context->UnloadAllDocuments();
    Rml::RemoveContext("RocketGUI");
    // The library's texture cache outlives the context; what it made through this render
    // interface goes while the interface is still there.
    Rml::ReleaseTextures();
    Rml::ReleaseCompiledGeometry();
    m_renderInterface->SetContext(nullptr);
}

bool CRocket::UpdateAndRender()
{
    m_context->Update();
    return Render();
}

bool CRocket::UpdateAndCheckChanged()
{
    m_context->Update();
    const bool texturesChanged = m_renderInterface->ContentVersion() != m_drawnContentVersion;
    // Asked even when the answer is known: it makes the geometry of what changed.
    const bool documentsChanged = m_context->RenderNeeded();
    return m_redrawNeeded || texturesChanged || documentsChanged;
}

bool CRocket::Render()
{
    // The version is recorded as drawn, so UpdateAndCheckChanged reports only changes made after
    // this picture.
    m_drawnContentVersion = m_renderInterface->ContentVersion();
    m_redrawNeeded = false;
    return m_context->Render();
}

bool CRocket::RefreshHover()
{
    // The old position is saved because the move to (-1, -1) overwrites m_lastX and m_lastY.
    const int x = m_lastX;
    const int y = m_lastY;
    // Moving the pointer off the window and back makes the context work out hover again for
    // elements that changed under a pointer that did not move. A pointer already off stays off.
    if (x != -1 || y != -1)
        ProcessMouseMove(-1, -1);
    m_context->Update();
    if (m_lastX != x || m_lastY != y)
        ProcessMouseMove(x, y);
    return m_context->Update();
}

void CRocket::ProcessMouseMove(int x, int y)
{
    // Repeated positions are skipped, so the context gets no move events for a pointer that stayed
    // put.
    if (x == m_lastX && y == m_lastY)
        return;
    m_lastX = x;
    m_lastY = y;
    m_context->ProcessMouseMove(x, y, 0);
}

void CRocket::ProcessMouseButton(int buttonIndex, bool down)
{
    if (down)
        m_context->ProcessMouseButtonDown(buttonIndex, 0);
    else
        m_context->ProcessMouseButtonUp(buttonIndex, 0);
}

void CRocket::Resize(int width, int height)
{
    // A minimised window reports no area; the GUI keeps its size and ratio until it comes back.
    if (width <= 0 || height <= 0)
        return;
    m_drawableWidth = width;
    m_drawableHeight = height;
    // The GL viewport follows the new drawable size.
    glViewport(0, 0, width, height);
    m_renderInterface->SetDimensions({width, height});
    m_context->SetDimensions({width, height});
    m_context->SetDensityIndependentPixelRatio(PixelRatio(width, height));
    // Textures and geometry made at the old size and ratio are released, and m_redrawNeeded forces
    // the next check to report a change.
    Rml::ReleaseTextures();
    Rml::ReleaseCompiledGeometry();
    m_redrawNeeded = true;
}

void CRocket::AddEventListener(Rml::Element* root, const std::string& id, Rml::EventListener* listener, bool mouseDown)
{
    // An unknown id adds no listener.
    if (Rml::Element* element = root->GetElementById(id))
        element->AddEventListener(mouseDown ? Rml::EventId::Mousedown : Rml::EventId::Click, listener);
}

void CRocket::AddEventCallback(Rml::Element* root, const std::string& id, void* userData, EventCallback callback,
                               bool mouseDown)
{
    // The listener is kept even when the id is not found, and lives as long as this CRocket.
    m_listeners.push_back(std::make_unique<CEventListener>(userData, callback));
    AddEventListener(root, id, m_listeners.back().get(), mouseDown);
}

void CRocket::OnMouseMove(void* self, const MessageHeader* message)
{
    auto& rocket = *static_cast<CRocket*>(self);
    const auto& mouse = *static_cast<const MouseMessage*>(message);
    rocket.ProcessMouseMove(mouse.state[0], mouse.state[1]);
    // The pump has already turned the vertical wheel's sign: positive y scrolls down, positive x right.
    if (mouse.delta[2] != 0 || mouse.delta[3] != 0)
        rocket.m_context->ProcessMouseWheel(
            Rml::Vector2f(static_cast<float>(mouse.delta[3]), static_cast<float>(mouse.delta[2])), 0);
}

void CRocket::OnMouseButton(void* self, const MessageHeader* message)
{
    auto& rocket = *static_cast<CRocket*>(self);
    const auto& mouse = *static_cast<const MouseMessage*>(message);
    // The press happens where the message says, even when no move reported that place.
    rocket.ProcessMouseMove(mouse.state[0], mouse.state[1]);
    // SDL numbers buttons from 1 (left) and RmlUi from 0.
    rocket.ProcessMouseButton(mouse.button - 1, mouse.pressed != 0);
}

void CRocket::MovePenPointer(const PenMessage& pen)
{
    // Traced: a pen at x 0.5 on a 1920-wide drawable moves the pointer to 960.
    ProcessMouseMove(static_cast<int>(static_cast<float>(m_drawableWidth) * pen.x),
                     static_cast<int>(static_cast<float>(m_drawableHeight) * pen.y));
}

void CRocket::OnPenMove(void* self, const MessageHeader* message)
{
    static_cast<CRocket*>(self)->MovePenPointer(*static_cast<const PenMessage*>(message));
}

void CRocket::OnPenButton(void* self, const MessageHeader* message)
{
    auto& rocket = *static_cast<CRocket*>(self);
    const auto& pen = *static_cast<const PenMessage*>(message);
    rocket.MovePenPointer(pen);
    // The pen acts as button 0, the left button.
    rocket.ProcessMouseButton(0, pen.down != 0);
}

void CRocket::OnKey(void* self, const MessageHeader* message)
{
    auto& rocket = *static_cast<CRocket*>(self);
    const auto& key = *static_cast<const KeyMessage*>(message);
    // F12 never reaches the GUI, neither its press nor its release.
    if (key.keycode == SDLK_F12)
        return;
    const Rml::Input::KeyIdentifier identifier = SdlKeyToRmlKey(key.keycode);
    const int modifiers = SdlModToRmlModifiers(key.modifiers);
    if (!key.down)
    {
        rocket.m_context->ProcessKeyUp(identifier, modifiers);
        return;
    }
    rocket.m_context->ProcessKeyDown(identifier, modifiers);
    // Return and keypad Enter also type a newline, so text fields get it from the key press.
    if (identifier == Rml::Input::KI_RETURN || identifier == Rml::Input::KI_NUMPADENTER)
        rocket.m_context->ProcessTextInput("\n");
}

void CRocket::OnTextInput(void* self, const MessageHeader* message)
{
    static_cast<CRocket*>(self)->m_context->ProcessTextInput(static_cast<const KeyMessage*>(message)->text);
}

void CRocket::OnDrawableSize(void* self, const MessageHeader* message)
{
    const auto& size = *static_cast<const DrawableSizeMessage*>(message);
    // Sizes of 0 or less are ignored by Resize.
    static_cast<CRocket*>(self)->Resize(size.width, size.height);
}

}  // namespace multiviewer
