/*
 * Builds the borderless window's title bar. Its buttons minimise the window, toggle maximised and
 * set the quit flag, and a left press elsewhere on the bar starts moving the window. The press
 * comes from the document, while moves, the release, focus and drawable-size changes come from the
 * global message dispatcher, whose subscriptions the destructor removes. During a move the window
 * goes to its start position plus the pointer's screen travel. The buttons and bar height are
 * rescaled from the desktop scale whenever the drawable size changes.
 */
#include "ViewTitlebar.h"

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <SDL.h>

#include <sstream>
#include <stdexcept>

#include "App.h"
#include "MessageDispatcher.h"
#include "Messages.h"
#include "SdlHelpers.h"
#include "Settings.h"

namespace multiviewer
{

namespace
{

constexpr const char* kMaximizeImage = "/gui/img/maximize.svg";
constexpr const char* kRestoreImage = "/gui/img/restore.svg";
// The buttons are laid out for a desktop scale of 1.5, this tall (titlebar.rcss).
constexpr double kDesignScale = 1.5;
constexpr float kDesignButtonHeightDp = 54.0f;

Rml::Element* Required(CView& view, const char* id)
{
    Rml::Element* element = view.GetElementById(id);
    if (!element)
        throw std::runtime_error(std::string("The title bar's document has no element \"") + id + "\"");
    return element;
}

}  // namespace

float TitlebarHeightPx(float desktopScale)
{
    // For example, a desktop scale of 1.5 gives 54 px, 1.0 gives 36 and 2.0 gives 72.
    return kDesignButtonHeightDp * static_cast<float>(static_cast<double>(desktopScale) / kDesignScale);
}

CViewTitlebar::CViewTitlebar() : CView("gui/view/titlebar.rml")
{
    Rml::Element* buttons = Required(*this, "buttons");
    Rml::Element* minimize = Required(*this, "btn-minimize");
    Rml::Element* maximize = Required(*this, "btn-maximize");
    Rml::Element* close = Required(*this, "btn-close");
    // SetMaximized swaps the image in the button's first child, so that child must exist.
    if (!maximize->GetFirstChild())
        throw std::runtime_error("The title bar's maximise button has no image");
    buttons->SetClass("right", true);
    // The icon starts out matching the stored full-screen setting.
    SetMaximized(AppInstance->GetSettings().FullScreen);
    UpdateButtonScale();
    Document->Show(Rml::ModalFlag::None, Rml::FocusFlag::Auto);

    minimize->AddEventListener(Rml::EventId::Click, CEventListener::Create([](Rml::Event&) {
                                   SDL_MinimizeWindow(AppInstance->GetWindow());
                               }));
    maximize->AddEventListener(Rml::EventId::Click,
                               CEventListener::Create([this](Rml::Event& event) { OnMaximizeClick(event); }));
    close->AddEventListener(Rml::EventId::Click, CEventListener::Create([](Rml::Event&) { QuitRequested = true; }));
    Document->AddEventListener(Rml::EventId::Mousedown,
                               CEventListener::Create([this](Rml::Event& event) { OnMouseDown(event); }));

    CMessageDispatcher& bus = CMessageDispatcher::Global();
    // The handlers are static, receive this view back as self and cast it in each.
    bus.Subscribe(MouseButton, this, &CViewTitlebar::OnMouseButton);
    bus.Subscribe(MouseMove, this, &CViewTitlebar::OnMouseMove);
    bus.Subscribe(WindowFocus, this, &CViewTitlebar::OnWindowFocus);
    bus.Subscribe(DrawableSize, this, &CViewTitlebar::OnDrawableSize);
}

CViewTitlebar::~CViewTitlebar()
{
    CMessageDispatcher::Global().UnsubscribeAll(this);
}

void CViewTitlebar::SetMaximized(bool maximized)
{
    GetElementById("btn-maximize")->GetFirstChild()->SetAttribute("src", maximized ? kRestoreImage : kMaximizeImage);
}

void CViewTitlebar::UpdateButtonScale()
{
    const double ratio = Document->GetContext()->GetDensityIndependentPixelRatio();
    // For example, desktop scale 1.0 at a dp ratio of 1 gives 1.0 / 1.5 / 1 ≈ 0.667, and a dp
    // ratio of 2 halves that.
    const auto scale = static_cast<float>(static_cast<double>(AppInstance->GetScale()) / kDesignScale / ratio);
    std::ostringstream transform;
    transform << "scaleX(" << scale << ") scaleY(" << scale << ")";
    GetElementById("buttons")->SetProperty("transform", transform.str());
    // The bar is as tall as its buttons are drawn, so they never hang below it when the window
    // is smaller than its display.
    std::ostringstream height;
    height << TitlebarHeightPx(AppInstance->GetScale()) << "px";
    Document->SetProperty("height", height.str());
    // The open list of a select keeps below the bar, where the views keep their content.
    Document->GetContext()->SetDropDownInsets(Document->GetAbsoluteTop() + Document->GetOffsetHeight(), 0.0f);
}

void CViewTitlebar::OnMaximizeClick(Rml::Event& /*event*/)
{
    // The window's state decides, not where on the button the click landed: a click beside the
    // image must maximise a restored window too.
    const bool maximize = !AppInstance->GetSettings().FullScreen;
    SetMaximized(maximize);
    AppInstance->SetMaximised(maximize);
    AppInstance->ShowResizeHandle(!maximize);
}

void CViewTitlebar::OnMouseDown(Rml::Event& event)
{
    // Only button 0 of the document's mousedown starts a move.
    if (event.GetParameter<int>("button", 0) != 0)
        return;
    // A maximised window is not moved.
    if (AppInstance->GetSettings().FullScreen)
        return;
    Rml::Element* pressed = event.GetTargetElement();
    // A press on a button's image counts as a press on the button, whose id starts with "btn-" and
    // so starts no move.
    if (pressed && pressed->GetTagName() == "img")
        pressed = pressed->GetParentNode();
    const std::string id = pressed ? pressed->GetAttribute<std::string>("id", "") : "";
    if (id.starts_with("btn-"))
        return;
    Dragging = true;
    // The mouse is captured so that moves and the release keep arriving while the pointer is
    // outside the window.
    SDL_CaptureMouse(SDL_TRUE);
    SDL_GetGlobalMouseState(&DragStartMouseX, &DragStartMouseY);
    // The pointer and window positions at the press are the fixed base of every move.
    SDL_GetWindowPosition(AppInstance->GetWindow(), &DragStartWindowX, &DragStartWindowY);
}

void CViewTitlebar::OnMouseMove(void* self, const MessageHeader* /*message*/)
{
    auto& bar = *static_cast<CViewTitlebar*>(self);
    if (!bar.Dragging)
        return;
    // The window moves under the pointer, so only the pointer's place on the screen counts.
    int mouseX = 0;
    int mouseY = 0;
    SDL_GetGlobalMouseState(&mouseX, &mouseY);
    SDL_SetWindowPosition(AppInstance->GetWindow(), mouseX + bar.DragStartWindowX - bar.DragStartMouseX,
                          mouseY + bar.DragStartWindowY - bar.DragStartMouseY);
}

void CViewTitlebar::OnMouseButton(void* self, const MessageHeader* message)
{
    auto& bar = *static_cast<CViewTitlebar*>(self);
    const auto& mouse = *static_cast<const MouseMessage*>(message);
    // Only a release of button 1 ends a move, wherever the pointer is; a press or another button
    // changes nothing.
    if (mouse.button != 1 || mouse.pressed)
        return;
    bar.Dragging = false;
    SDL_CaptureMouse(SDL_FALSE);
}

void CViewTitlebar::OnWindowFocus(void* self, const MessageHeader* message)
{
    auto& bar = *static_cast<CViewTitlebar*>(self);
    const auto& focus = *static_cast<const WindowFocusMessage*>(message);
    bar.GetElementById("buttons")->SetClass("active", focus.focused != 0);
}

void CViewTitlebar::OnDrawableSize(void* self, const MessageHeader* /*message*/)
{
    // A new drawable size rescales the buttons and the bar height, and moves the drop-down inset
    // with them.
    static_cast<CViewTitlebar*>(self)->UpdateButtonScale();
}

}  // namespace multiviewer
