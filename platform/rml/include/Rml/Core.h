#pragma once

// Everything the program uses from the library.
#include "Rml/Context.h"
#include "Rml/Element.h"
#include "Rml/ElementDocument.h"
#include "Rml/ElementFormControlInput.h"
#include "Rml/ElementFormControlSelect.h"
#include "Rml/ElementInstancer.h"
#include "Rml/ElementText.h"
#include "Rml/Event.h"
#include "Rml/EventListener.h"
#include "Rml/Factory.h"
#include "Rml/FileInterface.h"
#include "Rml/Input.h"
#include "Rml/Log.h"
#include "Rml/RenderInterface.h"
#include "Rml/SystemInterface.h"
#include "Rml/Types.h"
#include "Rml/Variant.h"

namespace Rml
{

// Sets up the library; call after the system and file interfaces are set.
bool Initialise();
// Destroys every context and everything still waiting for release.
void Shutdown();

// Not owned; null until set. Without a file interface, files are read from disk.
void SetSystemInterface(SystemInterface* system_interface);
SystemInterface* GetSystemInterface();
void SetFileInterface(FileInterface* file_interface);
FileInterface* GetFileInterface();

// Registers a font face read through the file interface; the fallback face supplies glyphs
// that the others lack.
bool LoadFontFace(const String& file_path, bool fallback_face = false);

// Null (logged) when a context of that name exists.
Context* CreateContext(const String& name, const Vector2i& dimensions, RenderInterface* render_interface = nullptr);
bool RemoveContext(const String& name);
Context* GetContext(const String& name);
Context* GetContext(int index);
int GetNumContexts();

// Releases every texture and compiled geometry; they are made again when next drawn.
void ReleaseTextures();
void ReleaseCompiledGeometry();

// Text made safe to place in inner RML: "&", "<", ">" and quotes become entities.
String EscapeRml(const String& text);

}  // namespace Rml
