#pragma once

#include "Rml/Log.h"
#include "Rml/Types.h"

namespace Rml
{

// What the library asks of the program: time, logging, cursors, clipboard and paths.
class SystemInterface
{
public:
    virtual ~SystemInterface();

    // Seconds since an arbitrary start; drives double-click detection and transitions.
    virtual double GetElapsedTime();
    // Returns the number of translations made; the default copies the input.
    virtual int TranslateString(String& translated, const String& input);
    // Resolves a path named in a document: a leading "/" is the root, "scheme://..." stays as
    // it is, anything else is relative to the folder of document_path.
    virtual void JoinPath(String& translated_path, const String& document_path, const String& path);
    virtual bool LogMessage(Log::Type type, const String& message);
    virtual void SetMouseCursor(const String& cursor_name);
    virtual void SetClipboardText(const String& text);
    virtual void GetClipboardText(String& text);
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
    virtual void DeactivateKeyboard();

private:
    String clipboard_;
};

}  // namespace Rml
