// Default behaviour of the interfaces the program implements.
#include <chrono>
#include <cstdio>

#include "Rml/ElementInstancer.h"
#include "Rml/Element.h"
#include "Rml/EventListener.h"
#include "Rml/FileInterface.h"
#include "Rml/RenderInterface.h"
#include "Rml/SystemInterface.h"

namespace Rml
{

SystemInterface::~SystemInterface() = default;

double SystemInterface::GetElapsedTime()
{
    // The start is captured on the first call, so time is measured from then and the first call
    // returns about 0.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Leaves text untranslated and returns 0.
int SystemInterface::TranslateString(String& translated, const String& input)
{
    translated = input;
    return 0;
}

void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path)
{
    // Paths containing "://" pass through unchanged, and a leading "/" is only stripped, without
    // joining to the document's folder.
    if (path.find("://") != String::npos)
    {
        translated_path = path;
        return;
    }
    if (!path.empty() && path[0] == '/')
    {
        translated_path = path.substr(1);
        return;
    }
    // The document's folder ends at its last "/" or "\", but the fold below splits only on "/".
    size_t slash = document_path.find_last_of("/\\");
    String joined = slash == String::npos ? path : document_path.substr(0, slash + 1) + path;

    // Fold "." and ".." so that the same file always has the same name.
    std::vector<String> parts;
    size_t start = 0;
    while (start <= joined.size())
    {
        size_t end = joined.find('/', start);
        if (end == String::npos)
            end = joined.size();
        String part = joined.substr(start, end - start);
        // A ".." with nothing to cancel stays, so "../../x" keeps both. Example: document
        // "ui/menus/main.rml" with "../img/a.png" gives "ui/img/a.png".
        if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part);
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    // A document read from an absolute path keeps its files absolute.
    translated_path = !joined.empty() && joined[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        translated_path += (i ? "/" : "") + parts[i];
}

bool SystemInterface::LogMessage(Log::Type type, const String& message)
{
    std::fprintf(stderr, "[rml %d] %s\n", static_cast<int>(type), message.c_str());
    return true;
}

void SystemInterface::SetMouseCursor(const String&) {}

void SystemInterface::SetClipboardText(const String& text)
{
    clipboard_ = text;
}

void SystemInterface::GetClipboardText(String& text)
{
    text = clipboard_;
}

void SystemInterface::ActivateKeyboard(Vector2f, float) {}
void SystemInterface::DeactivateKeyboard() {}

FileInterface::~FileInterface() = default;

size_t FileInterface::Length(FileHandle file)
{
    // Restores the caller's position after measuring; a failed seek to the end reports length 0.
    size_t position = Tell(file);
    if (!Seek(file, 0, SEEK_END))
        return 0;
    size_t length = Tell(file);
    Seek(file, static_cast<long>(position), SEEK_SET);
    return length;
}

bool FileInterface::LoadFile(const String& path, String& out_data)
{
    // Documents, style sheets and fonts are small; a larger file is refused rather than
    // allowed to take the process's memory.
    constexpr size_t max_file_size = 64u << 20;
    FileHandle file = Open(path);
    if (!file)
        return false;
    size_t length = Length(file);
    bool ok = length <= max_file_size;
    if (ok)
    {
        out_data.resize(length);
        size_t done = 0;
        // Reads in a loop because `Read` may return fewer bytes than asked. It stops at the first
        // empty read and keeps what arrived.
        while (done < length)
        {
            size_t read = Read(out_data.data() + done, length - done, file);
            if (read == 0)
                break;
            done += read;
        }
        out_data.resize(done);
    }
    Close(file);
    // False only when the file does not open or exceeds 64 MiB; a short read still returns true.
    return ok;
}

RenderInterface::~RenderInterface() = default;

// Stub: compiling yields handle 0 and leaves the caller to render geometry another way.
CompiledGeometryHandle RenderInterface::CompileGeometry(Vertex*, int, int*, int, TextureHandle)
{
    return 0;
}

void RenderInterface::RenderCompiledGeometry(CompiledGeometryHandle, const Vector2f&) {}
void RenderInterface::ReleaseCompiledGeometry(CompiledGeometryHandle) {}

// Stub: loading and generating textures fail, and no layer is pushed.
bool RenderInterface::LoadTexture(TextureHandle&, Vector2i&, const String&)
{
    return false;
}

bool RenderInterface::GenerateTexture(TextureHandle&, const byte*, const Vector2i&)
{
    return false;
}

void RenderInterface::ReleaseTexture(TextureHandle) {}
void RenderInterface::SetTransform(const Matrix4f*) {}

bool RenderInterface::PushLayer()
{
    return false;
}

void RenderInterface::PopLayer(float) {}

bool RenderInterface::IsTextureOpaque(TextureHandle)
{
    return false;
}

EventListener::~EventListener() = default;
void EventListener::OnAttach(Element*) {}
void EventListener::OnDetach(Element*) {}

ElementInstancer::~ElementInstancer() = default;

// Allocated with `new` and freed with `delete` in `ReleaseElement`, so elements from this
// instancer must go back to it.
ElementPtr ElementInstancerElement::InstanceElement(Element*, const String& tag, const XMLAttributes&)
{
    return ElementPtr(new Element(tag));
}

void ElementInstancerElement::ReleaseElement(Element* element)
{
    delete element;
}

}  // namespace Rml
