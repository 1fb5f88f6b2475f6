/*
 * Builds a modal message box from the messagebox document. The constructor writes in the title and
 * message. It adds one button per label, each tagged with its index in "data-i", marks the default
 * button, and listens for key releases on the document. Open hands the new box to the application
 * to keep and then shows it. Show and Update together work out hover once at once and again after
 * kHoverRefreshTurns updates. A click, or Return or keypad Enter (which clicks the default
 * button), calls the callback with the index, hides the box and has the application delete it
 * later.
 */
#include "ViewMessagebox.h"

#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <Rml/Input.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "App.h"
#include "Rocket.h"

namespace multiviewer
{

namespace
{

// The number of Update calls after Show before hover is worked out a second time.
constexpr int kHoverRefreshTurns = 3;

}  // namespace

void CViewMessagebox::Open(const std::string& title, const std::string& message,
                           const std::vector<std::string>& buttons, int defaultButton,
                           const std::function<void(int)>& callback)
{
    // The raw pointer is taken before the box moves into the application, which owns it from then
    // on; Show then runs on the kept box.
    auto box = std::make_unique<CViewMessagebox>(title, message, buttons, defaultButton, callback);
    CViewMessagebox* shown = box.get();
    AppInstance->KeepOpenView(std::move(box));
    shown->Show();
}

// DefaultButton is clamped into [0, count - 1]. With three buttons, 7 becomes 2 and -4 becomes 0.
// With no buttons the upper bound is -1, and max makes it 0.
CViewMessagebox::CViewMessagebox(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttons, int defaultButton,
                                 const std::function<void(int)>& callback)
    : CView("gui/view/messagebox.rml"),
      DefaultButton(std::max(0, std::min(defaultButton, static_cast<int>(buttons.size()) - 1))), Callback(callback)
{
    Rml::Element* titleElement = GetElementById("title");
    Rml::Element* messageElement = GetElementById("message");
    Rml::Element* buttonRow = GetElementById("buttons");
    if (!titleElement || !messageElement || !buttonRow)
        throw std::runtime_error("The message box document lacks \"title\", \"message\" or \"buttons\"");

    // An empty title removes the title element altogether instead of leaving it blank.
    if (title.empty())
        titleElement->GetParentNode()->RemoveChild(titleElement);
    else
        titleElement->AppendChild(Document->CreateTextNode(title));
    messageElement->AppendChild(Document->CreateTextNode(message));

    // One listener serves every button; it lives as long as one of them does.
    CEventListener* buttonListener =
        buttons.empty() ? nullptr : CEventListener::Create([this](Rml::Event& event) { OnButtonClick(event); });

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        Rml::ElementPtr button = Document->CreateElement("button");
        button->AppendChild(Document->CreateTextNode(buttons[i]));
        // The index stored here is what OnButtonClick passes to the callback.
        button->SetAttribute("data-i", static_cast<int>(i));
        button->SetClass("accent", static_cast<int>(i) == DefaultButton);
        button->SetClass("uc", true);
        button->AddEventListener(Rml::EventId::Click, buttonListener);
        buttonRow->AppendChild(std::move(button));
    }

    Document->AddEventListener(Rml::EventId::Keyup,
                               CEventListener::Create([this](Rml::Event& event) { OnKeyUp(event); }));
    Document->SetClass("hidden", false);
    Document->SetClass("max", AppInstance->IsFullscreenViewActive());
    AppInstance->GetRocket()->RefreshHover();
}

void CViewMessagebox::Show()
{
    CView::Show();
    AppInstance->GetRocket()->RefreshHover();
    HoverRefreshCountdown = kHoverRefreshTurns;
}

void CViewMessagebox::Update()
{
    CView::Update();
    if (HoverRefreshCountdown == 0)
        return;
    // Counts down from kHoverRefreshTurns. With 3, the third Update after Show refreshes hover and
    // leaves the countdown at 0, after which Update only runs the base update.
    if (--HoverRefreshCountdown <= 0)
    {
        HoverRefreshCountdown = 0;
        AppInstance->GetRocket()->RefreshHover();
    }
}

void CViewMessagebox::OnKeyUp(Rml::Event& event)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    if (key != Rml::Input::KI_RETURN && key != Rml::Input::KI_NUMPADENTER)
        return;
    // The scratch list is emptied before the search, since GetElementsByTagName adds to what the
    // list already holds. A Click here goes through OnButtonClick just as a pointer press would.
    m_buttonScratch.clear();
    Document->GetElementsByTagName(m_buttonScratch, "button");
    // A box without buttons has no default to press.
    if (DefaultButton < static_cast<int>(m_buttonScratch.size()))
        m_buttonScratch[DefaultButton]->Click();
    m_buttonScratch.clear();
}

void CViewMessagebox::OnButtonClick(Rml::Event& event)
{
    // The button the listener sits on, also when the press landed on its caption.
    const int index = event.GetCurrentElement()->GetAttribute<int>("data-i", 0);
    Callback(index);
    Hide();
    // The event goes on to the document's listeners, which belong to this box: it is deleted
    // once the event is done.
    AppInstance->DeleteViewLater(this);
}

}  // namespace multiviewer
