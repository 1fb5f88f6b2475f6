/*
 * Library-wide state and entry points. One function-local `Globals` holds the interfaces the
 * program sets and owns every context, which is created under a unique name and found by name or
 * index. `Shutdown` destroys the contexts, then releases pending elements, textures and fonts.
 * `Log::Message` formats its text and passes it to the system interface, dropping it when none is
 * set.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "DiskFileInterface.h"
#include "Globals.h"
#include "Rml/Core.h"
#include "../Dom/ElementRelease.h"
#include "../Render/FontEngine.h"
#include "../Render/FontFaces.h"
#include "../Render/Renderer.h"
#include "../Render/TextureCache.h"

namespace Rml
{
namespace
{

struct Globals
{
    SystemInterface* system_interface = nullptr;
    FileInterface* file_interface = nullptr;
    DiskFileInterface disk_file_interface;
    std::vector<std::unique_ptr<Context>> contexts;
};

Globals& TheGlobals()
{
    // Built on first use, so the interfaces may be set before any other call.
    static Globals globals;
    return globals;
}

}  // namespace

FileInterface& ActiveFileInterface()
{
    Globals& g = TheGlobals();
    return g.file_interface ? *g.file_interface : g.disk_file_interface;
}

// Does no work and always succeeds.
bool Initialise()
{
    return true;
}

void Shutdown()
{
    TheGlobals().contexts.clear();
    ReleasePendingElements();
    TextureCache::Instance().ReleaseAll();
    FontEngine::Instance().Clear();
    FontFaces::Instance().Clear();
}

void SetSystemInterface(SystemInterface* system_interface)
{
    TheGlobals().system_interface = system_interface;
}

SystemInterface* GetSystemInterface()
{
    return TheGlobals().system_interface;
}

void SetFileInterface(FileInterface* file_interface)
{
    TheGlobals().file_interface = file_interface;
}

FileInterface* GetFileInterface()
{
    return TheGlobals().file_interface;
}

// The engine reloads its faces only when the new face loaded; the result is false if either step
// fails.
bool LoadFontFace(const String& file_path, bool fallback_face)
{
    return FontFaces::Instance().Load(file_path, fallback_face) && FontEngine::Instance().LoadFaces();
}

// Names must be unique: a duplicate is logged and refused with nullptr. The returned pointer is
// owned here and lives until `RemoveContext` or `Shutdown`.
Context* CreateContext(const String& name, const Vector2i& dimensions, RenderInterface* render_interface)
{
    if (GetContext(name))
    {
        Log::Message(Log::LT_ERROR, "A context named '%s' exists already", name.c_str());
        return nullptr;
    }
    auto context = std::make_unique<Context>(name, render_interface);
    context->SetDimensions(dimensions);
    TheGlobals().contexts.push_back(std::move(context));
    return TheGlobals().contexts.back().get();
}

bool RemoveContext(const String& name)
{
    auto& contexts = TheGlobals().contexts;
    auto it = std::find_if(contexts.begin(), contexts.end(), [&](const auto& c) { return c->GetName() == name; });
    if (it == contexts.end())
        return false;
    // Destroys the context, so pointers from `CreateContext` or `GetContext` to it no longer hold.
    contexts.erase(it);
    return true;
}

Context* GetContext(const String& name)
{
    for (auto& context : TheGlobals().contexts)
        if (context->GetName() == name)
            return context.get();
    return nullptr;
}

Context* GetContext(int index)
{
    auto& contexts = TheGlobals().contexts;
    // Out-of-range indices, including negatives, give nullptr.
    return index >= 0 && index < static_cast<int>(contexts.size()) ? contexts[index].get() : nullptr;
}

int GetNumContexts()
{
    return static_cast<int>(TheGlobals().contexts.size());
}

namespace Log
{

void Message(Type type, const char* format, ...)
{
    SystemInterface* system = GetSystemInterface();
    if (!system)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // A `va_list` can be consumed only once, so the length is measured through a copy.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    String text;
    if (length > 0)
    {
        // One extra byte for the terminator `vsnprintf` writes, trimmed afterwards. A zero length
        // or a format error still logs an empty message.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    system->LogMessage(type, text);
}

}  // namespace Log
}  // namespace Rml

namespace Rml
{

// Drops textures from both caches but keeps contexts and fonts loaded.
void ReleaseTextures()
{
    TextureCache::Instance().ReleaseAll();
    FontEngine::Instance().ReleaseTextures();
}

void ReleaseCompiledGeometry()
{
    Renderer::ReleaseCompiledGeometry();
}

}  // namespace Rml
