/*
 * Runs the session dialog. In save mode, the typed or clicked name is tidied, lowercased and saved
 * through the settings. In load mode, a clicked row's name is loaded into the application's slots,
 * and each row carries a delete icon. The list is rebuilt from the settings on every showing and
 * after each delete, with three pinned listeners shared by all rows. Success returns to the
 * overview, while an error keeps the dialog open behind a message box.
 */
#include "ViewSessionManager.h"

#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <Rml/Input.h>
#include <easylogging++.h>

#include <stdexcept>
#include <vector>

#include "App.h"
#include "Rocket.h"
#include "SdlHelpers.h"
#include "SessionLoading.h"
#include "SessionName.h"
#include "Settings.h"
#include "StringHelpers.h"
#include "ViewMessagebox.h"

namespace multiviewer
{
namespace
{

constexpr const char* kDeleteIcon = "/gui/img/cross-square.svg";

// Every error is logged as well as shown, and the box's single button answer is ignored.
void ShowError(const std::string& text)
{
    LOG(ERROR) << text;
    CViewMessagebox::Open("Error", text, {"ok"}, 0, [](int) {});
}

}  // namespace

CViewSessionManager::CViewSessionManager()
    : CView("gui/view/session-manager.rml"),
      RowClickListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnRowClick(event); })),
      RowDoubleClickListener(CEventListener::CreatePinned([this](Rml::Event& event) { OnRowDoubleClick(event); })),
      DeleteClickListener(CEventListener::CreatePinned([this](Rml::Event& event) { ConfirmDeleteSession(event); }))
{
    // Every element the methods below reach by id is checked here once, so they dereference
    // GetElementById without a test.
    for (const char* id : {"heading", "session-name", "btn-save-load", "btn-cancel", "session-list"})
    {
        if (!GetElementById(id))
            throw std::runtime_error(std::string("The session manager's document has no element \"") + id + "\"");
    }
    GetElementById("btn-save-load")
        ->AddEventListener(Rml::EventId::Click, CEventListener::Create([this](Rml::Event& event) { SaveOrLoad(event); }));
    GetElementById("btn-cancel")
        ->AddEventListener(Rml::EventId::Click,
                           CEventListener::Create([this](Rml::Event& event) { OnCancelClick(event); }));
    // The listener sits on the document, so Enter or Escape works wherever the focus lies inside
    // the dialog.
    Document->AddEventListener(Rml::EventId::Keyup,
                               CEventListener::Create([this](Rml::Event& event) { OnKeyUp(event); }));
}

CViewSessionManager::~CViewSessionManager() = default;

void CViewSessionManager::ShowSave()
{
    ShowMode(false);
}

void CViewSessionManager::ShowLoad()
{
    ShowMode(true);
}

void CViewSessionManager::ShowMode(bool load)
{
    // The mode is set before Show, because Show's list rebuild reads it to add or leave out the
    // delete icons.
    m_loadMode = load;
    GetElementById("heading")->SetInnerRML(load ? "manage sessions" : "save session");
    GetElementById("btn-save-load")->SetInnerRML(load ? "Load" : "Save");
    if (load)
        GetElementById("session-name")->SetAttribute("disabled", Rml::String("disabled"));
    else
        GetElementById("session-name")->RemoveAttribute("disabled");
    Show();
}

void CViewSessionManager::Show()
{
    GetElementById("session-name")->SetAttribute("value", Rml::String());
    UpdateSessionList();
    Document->SetClass("hidden", false);
    CView::Show();
    AppInstance->GetRocket()->RefreshHover();
    GetElementById("session-name")->Focus();
}

void CViewSessionManager::Hide()
{
    Document->SetClass("hidden", true);
    CView::Hide();
}

void CViewSessionManager::UpdateSessionList()
{
    Rml::Element* list = GetElementById("session-list");
    list->SetInnerRML("");
    for (const std::string& name : AppInstance->GetSettings().GetSessions())
    {
        Rml::ElementPtr row = Document->CreateElement("div");
        row->SetClass("clear", true);
        row->SetClass("row", true);
        // Names are file names as found on disk: they go into an attribute and a text node, never
        // into markup.
        row->SetAttribute("data-session-name", name);
        Rml::ElementPtr nameBlock = Document->CreateElement("div");
        nameBlock->AppendChild(Document->CreateElement("ghost"));
        Rml::ElementPtr caption = Document->CreateElement("span");
        caption->AppendChild(Document->CreateTextNode(name));
        nameBlock->AppendChild(std::move(caption));
        row->AppendChild(std::move(nameBlock));
        // The same listener serves every row. OnRowClick tells rows apart by the element it is
        // attached to, not by the one clicked.
        row->AddEventListener(Rml::EventId::Click, RowClickListener.get());
        row->AddEventListener(Rml::EventId::Dblclick, RowDoubleClickListener.get());
        if (m_loadMode)
        {
            Rml::ElementPtr icon = Document->CreateElement("img");
            icon->SetClass("btn-delete-session", true);
            icon->SetClass("btn", true);
            icon->SetAttribute("src", Rml::String(kDeleteIcon));
            icon->AddEventListener(Rml::EventId::Click, DeleteClickListener.get());
            icon->AddEventListener(Rml::EventId::Dblclick, DeleteClickListener.get());
            row->AppendChild(std::move(icon));
        }
        list->AppendChild(std::move(row));
    }
    list->SetScrollTop(0);
}

void CViewSessionManager::SelectRow(const std::string& name)
{
    Rml::Element* list = GetElementById("session-list");
    for (int i = 0; i < list->GetNumChildren(); ++i)
    {
        Rml::Element* row = list->GetChild(i);
        // Rows are compared by their stored attribute, so every row of that name is marked and all
        // others lose the mark.
        row->SetClass("selected", row->GetAttribute<Rml::String>("data-session-name", "") == name);
    }
}

void CViewSessionManager::OnRowClick(Rml::Event& event)
{
    // The current element is the row itself, even when the click landed on its caption.
    const Rml::String name = event.GetCurrentElement()->GetAttribute<Rml::String>("data-session-name", "");
    GetElementById("session-name")->SetAttribute("value", name);
    SelectRow(name);
}

void CViewSessionManager::OnRowDoubleClick(Rml::Event&)
{
    // The row's click has just put its name into the input.
    GetElementById("btn-save-load")->Click();
}

void CViewSessionManager::ConfirmDeleteSession(Rml::Event& event)
{
    // Neither the icon's click nor its double-click reaches the row, which would choose or load
    // the session.
    event.StopPropagation();
    // Only a click goes on to delete; a double-click was stopped above and ends here.
    if (event.GetId() != Rml::EventId::Click)
        return;
    // The icon sits directly in its row, whose stored attribute is the session name. Without a
    // parent, the name is empty.
    Rml::Element* row = event.GetCurrentElement()->GetParentNode();
    const std::string name = row ? row->GetAttribute<Rml::String>("data-session-name", "") : "";
    if (IsShiftKeyDown())
    {
        DeleteSession(name);
        return;
    }
    std::string question = name;
    CViewMessagebox::Open("", "Are you sure you want to delete session " + ToUpper(question) + "?", {"yes", "no"}, 0,
                          [this, name](int button) {
                              if (button == 0)
                                  DeleteSession(name);
                          });
}

void CViewSessionManager::DeleteSession(const std::string& name)
{
    // The list is rebuilt only when the settings report the delete done; otherwise the rows stay
    // as they were.
    if (AppInstance->GetSettings().DeleteSession(name))
        UpdateSessionList();
    else
        ShowError("Delete of session " + name + " failed.");
}

void CViewSessionManager::SaveOrLoad(Rml::Event&)
{
    std::string name = TidySessionName(GetElementById("session-name")->GetAttribute<Rml::String>("value", ""));
    // A name that tidies to nothing leaves the dialog open with the input focused again, and
    // nothing is saved or loaded.
    if (name.empty())
    {
        GetElementById("session-name")->Focus();
        return;
    }
    std::string error;
    if (m_loadMode)
    {
        error = LoadSession(name);
    }
    else
    {
        // Only the save path passes the name through ToLower; a name to load is used as tidied.
        ToLower(name);
        if (!AppInstance->GetSettings().SaveSession(name))
            error = "Saving of session " + name + " failed.";
    }
    if (!error.empty())
    {
        ShowError(error);
        return;
    }
    LOG(INFO) << (m_loadMode ? "Loaded session " : "Saved session ") << name;
    // On success the overview comes back first and then the dialog hides. On error, the return
    // above keeps it open for another try.
    AppInstance->ShowOverview();
    Hide();
}

std::string CViewSessionManager::LoadSession(const std::string& name)
{
    // It works on the application's slots and settings, so it needs no dialog instance.
    return LoadSessionIntoSlots(AppInstance->GetSlots(), AppInstance->GetSettings(), name);
}

void CViewSessionManager::OnCancelClick(Rml::Event&)
{
    AppInstance->ShowOverview();
    Hide();
}

void CViewSessionManager::OnKeyUp(Rml::Event& event)
{
    const int key = event.GetParameter<int>("key_identifier", 0);
    // Both Enter keys and Escape press the buttons through Click, so they run the same handlers as
    // the mouse, the empty-name check included.
    if (key == Rml::Input::KI_RETURN || key == Rml::Input::KI_NUMPADENTER)
        GetElementById("btn-save-load")->Click();
    else if (key == Rml::Input::KI_ESCAPE)
        GetElementById("btn-cancel")->Click();
}

}  // namespace multiviewer
