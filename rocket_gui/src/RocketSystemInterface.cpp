/*
 * Connects the GUI library's system hooks to SDL and the program's log. The clock reads SDL's
 * performance counter and messages go to the log at a matching level. Cursor and clipboard
 * requests pass straight to SDL.
 */
#include "RocketSystemInterface.h"

#include "SdlHelpers.h"

#include <SDL.h>
#include <easylogging++.h>

namespace multiviewer
{

// The cursors are created once here and reused by every SetMouseCursor call; the map's keys are
// the only names it recognises.
CRocketSystemInterface::CRocketSystemInterface()
{
    m_cursors["resize-nwse"] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    m_cursors["arrow"] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    m_cursors["hand"] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
}

CRocketSystemInterface::~CRocketSystemInterface()
{
    // The map owns the cursors, so each one made in the constructor is freed once here.
    for (auto& [name, cursor] : m_cursors)
        SDL_FreeCursor(cursor);
}

double CRocketSystemInterface::GetElapsedTime()
{
    // Seconds as a double, so the gap between two calls can resolve frame times below a
    // millisecond.
    return GetSdlTimeSeconds();
}

bool CRocketSystemInterface::LogMessage(Rml::Log::Type type, const Rml::String& message)
{
    switch (type)
    {
    case Rml::Log::LT_ALWAYS:
    case Rml::Log::LT_INFO:
        LOG(INFO) << message;
        return true;
    case Rml::Log::LT_ERROR:
        LOG(ERROR) << message;
        return true;
    case Rml::Log::LT_ASSERT:
        LOG(FATAL) << message;
        return true;
    case Rml::Log::LT_WARNING:
        LOG(WARNING) << message;
        return true;
    case Rml::Log::LT_DEBUG:
        LOG(DEBUG) << message;
        return true;
    default:
        return false;
    }
}

void CRocketSystemInterface::SetMouseCursor(const Rml::String& cursorName)
{
    auto found = m_cursors.find(cursorName);
    // The arrow key is always inserted by the constructor, so at() always finds it.
    SDL_SetCursor(found != m_cursors.end() ? found->second : m_cursors.at("arrow"));
}

void CRocketSystemInterface::SetClipboardText(const Rml::String& text)
{
    SDL_SetClipboardText(text.c_str());
}

void CRocketSystemInterface::GetClipboardText(Rml::String& text)
{
    // SDL returns a newly allocated string that the caller frees with SDL_free; a null result
    // becomes an empty text.
    char* clipboard = SDL_GetClipboardText();
    text = clipboard ? clipboard : "";
    SDL_free(clipboard);
}

}  // namespace multiviewer
