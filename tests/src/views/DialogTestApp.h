// The application in its window on a private X server, with the dialog host in front: one per
// test process, since the GUI's shader manager lives as long as the process.
#pragma once

#include <memory>
#include <string>

#include "ScreenGrab.h"

namespace Rml
{
class Element;
}

namespace multiviewer
{

class CApp;
class CDialogHostView;
class CSettings;
struct VevizerorSettings;

class CDialogTestApp
{
public:
    // Started on first use; ended by the test program's environment.
    static CDialogTestApp& Get();
    static void End();

    ~CDialogTestApp();

    CSettings& Settings() { return *m_settings; }
    CDialogHostView& Host() { return *m_host; }
    // The settings folder, where "settings.json" is written.
    const std::string& SettingsFolder() const;
    // A slot's live record.
    VevizerorSettings& Slot(int slot);
    Rml::Element* Element(const std::string& id);

    // A left click at the element's centre and a typed text, as SDL reports them, handled at once.
    void Click(Rml::Element* element);
    void Click(const std::string& id);
    void Type(const std::string& text);
    // One turn as the frame loop runs it for the host: input, update, drawing.
    void Turn();
    // Resizes the window, draws and returns what it shows; also kept as an artefact of that name.
    ScreenPicture Shot(const std::string& name, int width, int height);
    // The message of the message box in front, "" when none is open.
    std::string BoxMessage();
    // Presses the first button of every open message box.
    void AnswerBoxes();
    // Closes every dialog and message box, and puts every slot back to an empty multiview.
    void Reset();

private:
    CDialogTestApp();

    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CApp> m_app;
    std::unique_ptr<CDialogHostView> m_host;
};

}  // namespace multiviewer
