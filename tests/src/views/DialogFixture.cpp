/*
 * Test fixture that starts the application with a CDialogHostView in front and drives it through
 * clicks and typing, each followed by one turn. A turn is run after each change, so that every
 * check or input meets a screen that has been updated. It also reads and answers the message box
 * in front, and builds multiview settings for the tests. StartHost must be called before any
 * helper that uses the host.
 */
#include "DialogFixture.h"

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>
#include <Rml/ElementText.h>

#include "Rocket.h"
#include "VevizerorSettings.h"

namespace multiviewer
{

void CDialogTest::SetUp()
{
    CAppTest::SetUp();
    // The host's test documents are loaded from this folder.
    Seams().ExtraAssetFolder = MV_DIALOG_TEST_DOCUMENTS;
}

void CDialogTest::TearDown()
{
    if (m_host)
    {
        // Elements that clicks outside a turn removed are released by the GUI's next update.
        Turn();
        m_host->Hide();
        // The host is hidden before it is destroyed, and both happen before the application's own
        // teardown.
        m_host.reset();
    }
    CAppTest::TearDown();
}

void CDialogTest::StartHost()
{
    Start();
    // The first turn brings the application's first screen to the front; the host goes over it.
    Turn();
    m_host = std::make_unique<CDialogHostView>();
    m_host->Show();
    Turn();
}

Rml::ElementList CDialogTest::OfClass(const std::string& className)
{
    Rml::ElementList elements;
    m_host->GetDocument()->GetElementsByClassName(elements, className);
    return elements;
}

void CDialogTest::Click(Rml::Element* element)
{
    ClickOn(element);
    Turn();
}

void CDialogTest::TypeText(const std::string& text)
{
    Type(text);
    Turn();
}

Rml::ElementDocument* CDialogTest::FrontBox()
{
    Rml::Context* context = App().GetRocket()->GetContext();
    // Documents are searched from the highest index down. The first visible one loaded from
    // messagebox.rml is returned.
    for (int i = context->GetNumDocuments() - 1; i >= 0; --i)
    {
        Rml::ElementDocument* document = context->GetDocument(i);
        if (document->IsVisible() && document->GetSourceURL().find("messagebox.rml") != std::string::npos)
            return document;
    }
    return nullptr;
}

std::string CDialogTest::BoxMessage()
{
    Rml::ElementDocument* box = FrontBox();
    Rml::Element* message = box ? box->GetElementById("message") : nullptr;
    if (!message)
        return {};
    std::string text;
    // Only direct text children are joined. Text inside nested elements of the message is not
    // read.
    for (int i = 0; i < message->GetNumChildren(); ++i)
    {
        if (auto* node = dynamic_cast<Rml::ElementText*>(message->GetChild(i)))
            text += node->GetText();
    }
    return text;
}

void CDialogTest::AnswerBox()
{
    Rml::ElementDocument* box = FrontBox();
    if (!box)
        return;
    Rml::ElementList buttons;
    box->GetElementsByTagName(buttons, "button");
    // A box without buttons is left open.
    if (!buttons.empty())
        Click(buttons.front());
}

void CDialogTest::HideDialogs()
{
    for (const char* id : {"modal", "modal2", "modal-edit-multiviewer", "modal-edit-custom-source-name",
                           "modal-synchronized-recording"})
        Element(id)->SetClass("hidden", true);
    // On screen before the next input, which is made for what the screen shows.
    Turn();
}

VevizerorSettings Multiview(int layout, const std::vector<std::string>& names)
{
    // Sources.at throws std::out_of_range when there are more names than the layout has sources.
    VevizerorSettings settings(layout);
    settings.Name = "Studio";
    for (size_t i = 0; i < names.size(); ++i)
        settings.Sources.at(i).SourceName = names[i];
    return settings;
}

}  // namespace multiviewer
