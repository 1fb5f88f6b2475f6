#pragma once

#include <Rml/SystemInterface.h>

#include <string>
#include <unordered_map>

struct SDL_Cursor;

namespace multiviewer
{

// Time, logging, cursors and the clipboard of the GUI library, over SDL and the program's log.
class CRocketSystemInterface : public Rml::SystemInterface
{
public:
    CRocketSystemInterface();
    ~CRocketSystemInterface() override;

    double GetElapsedTime() override;
    // The message alone at the level of its type; an assertion is fatal. False for a type the
    // library does not define.
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override;
    // "resize-nwse", "arrow" and "hand"; any other name shows the arrow.
    void SetMouseCursor(const Rml::String& cursorName) override;
    void SetClipboardText(const Rml::String& text) override;
    void GetClipboardText(Rml::String& text) override;

private:
    std::unordered_map<std::string, SDL_Cursor*> m_cursors;
};

}  // namespace multiviewer
