// The two modal dialogs in a host view, in the application's window on a private X server.
#pragma once

#include <memory>
#include <string>

#include "AppTest.h"
#include "DialogHostView.h"
#include "RecorderOnPath.h"

namespace multiviewer
{

struct VevizerorSettings;

class CDialogTest : public CAppTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the application with the host in front.
    void StartHost();
    CDialogHostView& Host() { return *m_host; }
    Rml::Element* Element(const std::string& id) { return m_host->GetElementById(id); }
    // The host document's elements of the class.
    Rml::ElementList OfClass(const std::string& className);
    // A slot's live record.
    VevizerorSettings& Slot(int slot) { return App().GetVevizerorSettings(slot); }

    // A click at the element's middle or typed text, delivered by a turn.
    void Click(Rml::Element* element);
    void Click(const std::string& id) { Click(Element(id)); }
    void TypeText(const std::string& text);
    // The message of the message box in front, "" when none is open.
    std::string BoxMessage();
    // Presses the first button of the message box in front.
    void AnswerBox();
    // Hides every dialog and its container, as after a dismiss, without their hide handlers, and
    // runs a turn so that the screen shows it before the next input.
    void HideDialogs();

private:
    // The message box in front, or null.
    Rml::ElementDocument* FrontBox();

    std::unique_ptr<CDialogHostView> m_host;
};

// A multiview of the layout named "Studio", with these source names in its first cells.
VevizerorSettings Multiview(int layout, const std::vector<std::string>& names);

}  // namespace multiviewer
